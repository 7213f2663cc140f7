/* The thin C layer over libvips, resolved at run time: nothing of libvips is linked into the
 * program. Every function that makes an image answers it, or NULL when libvips refused; the
 * reason is then in tv_error(). Images are opaque pointers. */
#ifndef TV_VIPS_H
#define TV_VIPS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void tv_image;

/* Setting kinds for tv_number. */
enum { TV_FORMAT = 0, TV_ACCESS = 1, TV_KERNEL = 2, TV_SIZE = 3, TV_SUBSAMPLE = 4, TV_KEEP = 5, TV_ANGLE = 6 };

/* Opens the library now and privately. NULL on success; else the loader's text, or the name of
 * the first function the library lacks. The functions are taken only when all are there. The
 * answer lives until the next call. */
const char* tv_load(const char* path);
int tv_init(int threads);
/* The number libvips gives a setting's name, negative when it has none. Libraries without the
 * "keep" flags answer 0 for kind TV_KEEP: their savers strip metadata on request instead. */
int tv_number(int kind, const char* name);
int tv_has_keep(void);

tv_image* tv_open_file(const char* path, int access);
tv_image* tv_thumbnail(const char* path, int size, int size_mode);
tv_image* tv_from_memory(void* pixels, size_t length, int width, int height, int bands, int format);
tv_image* tv_crop(tv_image* in, int left, int top, int width, int height);
tv_image* tv_resize(tv_image* in, double hscale, double vscale, int kernel);
tv_image* tv_rot(tv_image* in, int angle);
tv_image* tv_first_bands(tv_image* in, int n);
tv_image* tv_with_alpha(tv_image* in);
tv_image* tv_copy_memory(tv_image* in);
int tv_write(tv_image* from, tv_image* to);
void* tv_jpeg(tv_image* in, int quality, int keep, int set_subsample, int subsample, size_t* length);
int tv_width(tv_image* in);
int tv_height(tv_image* in);
int tv_bands(tv_image* in);
int tv_format(tv_image* in);
void tv_unref(void* object);
void tv_free(void* buffer);
const char* tv_error(void);
void tv_error_clear(void);

#ifdef __cplusplus
}
#endif

#endif
