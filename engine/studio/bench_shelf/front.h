/* The front page of a cover composed by libvips, for the shelf picture's benchmark only: a white
   page, each photo's copy thumbnailed to its box's exact size with a centred crop and inserted,
   then saved as a JPEG at quality 85, on one thread. */
#ifndef TV_BENCH_SHELF_FRONT_H
#define TV_BENCH_SHELF_FRONT_H
#ifdef __cplusplus
extern "C" {
#endif

/* 0 when libvips started. */
int front_start(void);
/* boxes: x, y, width, height in page pixels, four a photo. 0 on success. */
int front_page(int width, int height, int count, const char* const* paths, const int* boxes, const char* out);

#ifdef __cplusplus
}
#endif
#endif
