/*
 * Wraps the caller's pixels as libvips images, stacks them over an opaque white canvas and
 * computes the result once at the end. Tiles go down first and pieces after them, each over what
 * came before. The chain is lazy and refers to the caller's pixel memory, so those buffers must
 * stay alive and unchanged until paper_composite returns.
 */
#include "paper.h"

#include <vips/vips.h>

int paper_start(int concurrency) {
  if (VIPS_INIT("paper-bench")) return 1;
  vips_concurrency_set(concurrency);
  return 0;
}

/* Returns an image the caller must release, or NULL. The pixels are not copied; vips_copy only
   tags them as sRGB, which raw memory does not say. */
static VipsImage* wrap(const paper_picture* p) {
  VipsImage* raw = vips_image_new_from_memory(p->pix, (size_t)p->width * p->height * 4, p->width, p->height, 4,
                                              VIPS_FORMAT_UCHAR);
  if (!raw) return NULL;
  VipsImage* out = NULL;
  vips_copy(raw, &out, "interpretation", VIPS_INTERPRETATION_sRGB, NULL);
  g_object_unref(raw);
  return out;
}

/* Replaces *canvas with the layer composited over it. */
static int over(VipsImage** canvas, VipsImage* layer, int x, int y) {
  /* On failure *canvas is left as it was, and the caller still owns it. */
  VipsImage* next = NULL;
  if (vips_composite2(*canvas, layer, &next, VIPS_BLEND_MODE_OVER, "x", x, "y", y, NULL)) return 1;
  g_object_unref(*canvas);
  *canvas = next;
  return 0;
}

int paper_composite(int width, int height, const paper_picture* tiles, const int* offsets, int tileCount,
                    const paper_picture* pieces, const int* at, int pieceCount) {
  VipsImage *black = NULL, *canvas = NULL;
  if (vips_black(&black, width, height, "bands", 4, NULL)) return 1;
  int failed = vips_linear1(black, &canvas, 1.0, 255.0, "uchar", TRUE, NULL);
  g_object_unref(black);
  if (failed) return 1;
  VipsImage* c = NULL;
  failed = vips_copy(canvas, &c, "interpretation", VIPS_INTERPRETATION_sRGB, NULL);
  g_object_unref(canvas);
  canvas = c;
  for (int i = 0; i < tileCount && !failed; ++i) {
    VipsImage *tile = wrap(&tiles[i]), *many = NULL, *cut = NULL;
    if (!tile) {
      failed = 1;
      break;
    }
    int off = offsets[i];
    /* The repeated tiles must cover offset plus canvas, or the crop would fall outside them: width
       100, offset 30 and tile width 64 give 130 / 64 + 1 = 3 tiles, 192 pixels. */
    int across = (width + off) / tiles[i].width + 1, down = (height + off) / tiles[i].height + 1;
    failed = vips_replicate(tile, &many, across, down, NULL);
    if (!failed) failed = vips_crop(many, &cut, off, off, width, height, NULL);
    if (!failed) failed = over(&canvas, cut, 0, 0);
    if (cut) g_object_unref(cut);
    if (many) g_object_unref(many);
    g_object_unref(tile);
  }
  for (int i = 0; i < pieceCount && !failed; ++i) {
    VipsImage* piece = wrap(&pieces[i]);
    if (!piece) {
      failed = 1;
      break;
    }
    failed = over(&canvas, piece, at[2 * i], at[2 * i + 1]);
    g_object_unref(piece);
  }
  if (!failed) {
    size_t size = 0;
    /* The whole chain is computed here; the pixels themselves are then dropped. */
    void* mem = vips_image_write_to_memory(canvas, &size);
    if (!mem) failed = 1;
    g_free(mem);
  }
  g_object_unref(canvas);
  return failed;
}
