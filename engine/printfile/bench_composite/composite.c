/*
 * Builds libvips pipelines and makes them compute, either into a JPEG or into memory under a
 * clock. libvips evaluates lazily, so the calls that make images mostly describe work, and the
 * final save or memory copy performs it. Each operation holds its own references to its inputs,
 * which is why handles are released as soon as the next image exists. composite_start has to run
 * first.
 */
#include "composite.h"

#include <time.h>

#include <vips/vips.h>

int composite_start(int concurrency, int cached) {
  if (VIPS_INIT("composite-bench")) return 1;
  vips_concurrency_set(concurrency);
  /* With the operation cache on, a repeated call with equal arguments could return the earlier
     result instead of computing it. */
  if (!cached) vips_cache_set_max(0);
  return 0;
}

int composite_spread(int width, int height, int count, const char* const* paths, const int* boxes, const char* out,
                     int quality, int full_chroma) {
  VipsImage *black = NULL, *canvas = NULL;
  if (vips_black(&black, width, height, "bands", 3, NULL)) return 1;
  /* 0 × 1 + 255 turns every band white; "uchar" keeps the result 8-bit instead of float. */
  int failed = vips_linear1(black, &canvas, 1.0, 255.0, "uchar", TRUE, NULL);
  g_object_unref(black);
  if (failed) return 1;
  for (int i = 0; i < count && !failed; ++i) {
    const int* b = boxes + 4 * i;
    VipsImage *thumb = NULL, *next = NULL;
    /* The photo is scaled to cover the box, then trimmed: 300 × 200 for a 100 × 100 box becomes
       150 × 100 and loses 25 columns a side. */
    failed = vips_thumbnail(paths[i], &thumb, b[2], "height", b[3], "crop", VIPS_INTERESTING_CENTRE, NULL);
    if (!failed) failed = vips_insert(canvas, thumb, &next, b[0], b[1], NULL);
    if (thumb) g_object_unref(thumb);
    /* After a failure canvas still names the old image, so the single release at the end fits both
       outcomes. */
    if (!failed) {
      g_object_unref(canvas);
      canvas = next;
    }
  }
  if (!failed)
    failed = vips_jpegsave(canvas, out, "Q", quality, "subsample_mode",
                           full_chroma ? VIPS_FOREIGN_SUBSAMPLE_OFF : VIPS_FOREIGN_SUBSAMPLE_AUTO, NULL);
  g_object_unref(canvas);
  return failed;
}

static double process_cpu_seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

double composite_over_seconds(const char* canvas_v, const char* piece_v, int x, int y, double* cpu_seconds) {
  VipsImage *canvas_file = vips_image_new_from_file(canvas_v, NULL);
  VipsImage *piece_file = vips_image_new_from_file(piece_v, NULL);
  /* Loading happens before the clock starts, so file reading stays out of the measurement. */
  VipsImage *canvas = canvas_file ? vips_image_copy_memory(canvas_file) : NULL;
  VipsImage *piece = piece_file ? vips_image_copy_memory(piece_file) : NULL;
  double seconds = -1;
  if (canvas && piece) {
    gint64 start = g_get_monotonic_time();
    double cpu_start = process_cpu_seconds();
    VipsImage *over = NULL, *done = NULL;
    if (!vips_composite2(canvas, piece, &over, VIPS_BLEND_MODE_OVER, "x", x, "y", y, NULL) &&
        (done = vips_image_copy_memory(over)) != NULL) {
      seconds = (double)(g_get_monotonic_time() - start) / 1e6;
      if (cpu_seconds) *cpu_seconds = process_cpu_seconds() - cpu_start;
    }
    if (over) g_object_unref(over);
    if (done) g_object_unref(done);
  }
  if (canvas) g_object_unref(canvas);
  if (piece) g_object_unref(piece);
  if (canvas_file) g_object_unref(canvas_file);
  if (piece_file) g_object_unref(piece_file);
  return seconds;
}
