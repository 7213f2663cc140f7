/* One page or spread composited by libvips, for the benchmarks only (the print render's and the
   shelf picture's): a white canvas, each photo thumbnailed to its box's exact size with a centred
   crop and inserted, then saved as a JPEG at the caller's quality, with or without chroma
   subsampling. */
#ifndef TV_BENCH_COMPOSITE_H
#define TV_BENCH_COMPOSITE_H
#ifdef __cplusplus
extern "C" {
#endif

/* 0 when libvips started; cached is 0 to keep libvips from reusing results between calls. */
int composite_start(int concurrency, int cached);
/* boxes: x, y, width, height in canvas pixels, four a photo; full_chroma 1 saves without chroma
   subsampling. 0 on success. */
int composite_spread(int width, int height, int count, const char* const* paths, const int* boxes, const char* out,
                     int quality, int full_chroma);

/* The piece composited over the canvas at (x, y) (both .v files, read into memory first) and
   computed into memory: the seconds that took, -1 on failure; the process's processor seconds
   in that time go to cpu_seconds when it is not NULL. */
double composite_over_seconds(const char* canvas_v, const char* piece_v, int x, int y, double* cpu_seconds);

#ifdef __cplusplus
}
#endif
#endif
