#include "composite.h"

#include <vips/vips.h>

int composite_start(int concurrency) {
  if (VIPS_INIT("render-bench")) return 1;
  vips_concurrency_set(concurrency);
  return 0;
}

int composite_spread(int width, int height, int count, const char* const* paths, const int* boxes, const char* out) {
  VipsImage *black = NULL, *canvas = NULL;
  if (vips_black(&black, width, height, "bands", 3, NULL)) return 1;
  int failed = vips_linear1(black, &canvas, 1.0, 255.0, "uchar", TRUE, NULL);
  g_object_unref(black);
  if (failed) return 1;
  for (int i = 0; i < count && !failed; ++i) {
    const int* b = boxes + 4 * i;
    VipsImage *thumb = NULL, *next = NULL;
    failed = vips_thumbnail(paths[i], &thumb, b[2], "height", b[3], "crop", VIPS_INTERESTING_CENTRE, NULL);
    if (!failed) failed = vips_insert(canvas, thumb, &next, b[0], b[1], NULL);
    if (thumb) g_object_unref(thumb);
    if (!failed) {
      g_object_unref(canvas);
      canvas = next;
    }
  }
  if (!failed) failed = vips_jpegsave(canvas, out, "Q", 95, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, NULL);
  g_object_unref(canvas);
  return failed;
}
