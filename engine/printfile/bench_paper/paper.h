/* Finished paper tiles laid and composited by libvips, for the paper benchmark only: a white
   canvas, each tile replicated across it from an offset and composited "over", then each piece
   composited "over" at its place, computed into memory. */
#ifndef TV_BENCH_PAPER_H
#define TV_BENCH_PAPER_H
#ifdef __cplusplus
extern "C" {
#endif

/* Straight (not premultiplied) 8-bit RGBA pixels, rows back to back. */
typedef struct {
  const unsigned char* pix;
  int width;
  int height;
} paper_picture;

/* 0 when libvips started. */
int paper_start(int concurrency);
/* tiles start `offsets[i]` pixels before the canvas's top-left corner in both directions;
   pieces go to (at[2i], at[2i + 1]). 0 on success. */
int paper_composite(int width, int height, const paper_picture* tiles, const int* offsets, int tileCount,
                    const paper_picture* pieces, const int* at, int pieceCount);

#ifdef __cplusplus
}
#endif
#endif
