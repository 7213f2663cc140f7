/* One spread composited by libvips, for the render benchmark only: a white canvas, each photo
   thumbnailed to its box's exact size with a centred crop and inserted, then saved as a JPEG at
   quality 95 without chroma subsampling. */
#ifndef TV_BENCH_COMPOSITE_H
#define TV_BENCH_COMPOSITE_H
#ifdef __cplusplus
extern "C" {
#endif

/* 0 when libvips started. */
int composite_start(int concurrency);
/* boxes: x, y, width, height in canvas pixels, four a photo. 0 on success. */
int composite_spread(int width, int height, int count, const char* const* paths, const int* boxes, const char* out);

/* The piece composited over the canvas at (x, y) (both .v files, read into memory first) and
   computed into memory: the seconds that took, -1 on failure; the process's processor seconds
   in that time go to cpu_seconds when it is not NULL. */
double composite_over_seconds(const char* canvas_v, const char* piece_v, int x, int y, double* cpu_seconds);

#ifdef __cplusplus
}
#endif
#endif
