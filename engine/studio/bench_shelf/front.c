/*
 * Starts libvips and composes one page of photos with it; front_start has to succeed before
 * front_page is called.
 */
#include "front.h"

#include <vips/vips.h>

int front_start(void) {
  if (VIPS_INIT("shelf-bench")) return 1;
  vips_concurrency_set(1);
  /* No cached operations, so repeated pages are computed afresh. */
  vips_cache_set_max(0);
  return 0;
}

int front_page(int width, int height, int count, const char* const* paths, const int* boxes, const char* out) {
  VipsImage *black = NULL, *page = NULL;
  if (vips_black(&black, width, height, "bands", 3, NULL)) return 1;
  int failed = vips_linear1(black, &page, 1.0, 255.0, "uchar", TRUE, NULL);
  g_object_unref(black);
  if (failed) return 1;
  for (int i = 0; i < count && !failed; ++i) {
    const int* b = boxes + 4 * i;
    VipsImage *thumb = NULL, *next = NULL;
    failed = vips_thumbnail(paths[i], &thumb, b[2], "height", b[3], "crop", VIPS_INTERESTING_CENTRE, NULL);
    if (!failed) failed = vips_insert(page, thumb, &next, b[0], b[1], NULL);
    if (thumb) g_object_unref(thumb);
    if (!failed) {
      /* The inserted result replaces the page and the old reference is dropped, leaving exactly
         one to release at the end. */
      g_object_unref(page);
      page = next;
    }
  }
  if (!failed) failed = vips_jpegsave(page, out, "Q", 85, NULL);
  g_object_unref(page);
  return failed;
}
