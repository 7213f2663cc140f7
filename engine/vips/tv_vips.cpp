/*
 * Looks up libvips and GLib functions by name in a library opened at run time and wraps them in
 * plain C functions with fixed argument lists. tv_load fills the table f that the wrappers call
 * through, so it has to succeed first, then tv_init, and only then the image work. Numbers from
 * tv_number go back in as the access, kernel, size, angle, format, keep and subsample arguments.
 * An image result is a reference to give back with tv_unref; a JPEG buffer goes back with tv_free.
 */
#include "vips/tv_vips.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

// The end of every option list.
#define END static_cast<const char*>(nullptr)

extern "C" {

typedef unsigned long tv_gtype;

typedef int (*init_fn)(const char*);
typedef void (*int_fn)(int);
typedef int (*nick_fn)(const char*, tv_gtype, const char*);
typedef tv_gtype (*type_fn)(void);
// The compiler can't check what follows the dots: after the fixed arguments come pairs of option
// name and value, closed by END. A value must have the exact type libvips reads for that option,
// so an int passed where it expects a double would be misread.
typedef void* (*open_fn)(const char*, ...);
typedef int (*thumbnail_fn)(const char*, void**, int, ...);
typedef void* (*memory_fn)(const void*, size_t, int, int, int, int);
typedef int (*crop_fn)(void*, void**, int, int, int, int, ...);
typedef int (*resize_fn)(void*, void**, double, ...);
typedef int (*rot_fn)(void*, void**, int, ...);
typedef int (*band_fn)(void*, void**, int, ...);
typedef int (*join_fn)(void*, void**, double, ...);
typedef void* (*copy_fn)(void*);
typedef int (*write_fn)(void*, void*);
typedef int (*save_fn)(void*, void**, size_t*, ...);
typedef int (*get_fn)(const void*);
typedef void (*unref_fn)(void*);
typedef const char* (*text_fn)(void);
typedef void (*void_fn)(void);

// Filled by a raw copy from an array of addresses, so the members must all be pointers and stand
// in the same order as names. A new function needs an entry at the same place in both, and the
// array sizes of 31 raised.
struct fns {
  init_fn vips_init;
  int_fn vips_cache_set_max;
  int_fn vips_concurrency_set;
  nick_fn vips_enum_from_nick;
  nick_fn vips_flags_from_nick;
  type_fn vips_band_format_get_type;
  type_fn vips_access_get_type;
  type_fn vips_kernel_get_type;
  type_fn vips_size_get_type;
  type_fn vips_foreign_subsample_get_type;
  type_fn vips_foreign_keep_get_type; // optional: libvips before 8.15 has no "keep"
  type_fn vips_angle_get_type;
  open_fn vips_image_new_from_file;
  memory_fn vips_image_new_from_memory;
  thumbnail_fn vips_thumbnail;
  crop_fn vips_crop;
  resize_fn vips_resize;
  rot_fn vips_rot;
  band_fn vips_extract_band;
  join_fn vips_bandjoin_const1;
  copy_fn vips_image_copy_memory;
  write_fn vips_image_write;
  save_fn vips_jpegsave_buffer;
  get_fn vips_image_get_width;
  get_fn vips_image_get_height;
  get_fn vips_image_get_bands;
  get_fn vips_image_get_format;
  unref_fn g_object_unref;
  unref_fn g_free;
  text_fn vips_error_buffer;
  void_fn vips_error_clear;
};

static const char* const names[31] = {
    "vips_init", "vips_cache_set_max", "vips_concurrency_set", "vips_enum_from_nick", "vips_flags_from_nick",
    "vips_band_format_get_type", "vips_access_get_type", "vips_kernel_get_type", "vips_size_get_type",
    "vips_foreign_subsample_get_type", "vips_foreign_keep_get_type", "vips_angle_get_type",
    "vips_image_new_from_file", "vips_image_new_from_memory", "vips_thumbnail", "vips_crop", "vips_resize",
    "vips_rot", "vips_extract_band", "vips_bandjoin_const1", "vips_image_copy_memory", "vips_image_write",
    "vips_jpegsave_buffer", "vips_image_get_width", "vips_image_get_height", "vips_image_get_bands",
    "vips_image_get_format", "g_object_unref", "g_free", "vips_error_buffer", "vips_error_clear"};
// The index of "vips_foreign_keep_get_type" in names, counted from 0; it moves if an entry is put
// in before it.
enum { KEEP_TYPE = 10 };

static fns f;
// Set only once f is filled. It lets the error functions be called before any library has loaded,
// when the pointers in f are still null.
static int loaded;
static char reason[1024];

const char* tv_load(const char* path) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a first call later, and RTLD_LOCAL
  // keeps the library's symbols from serving other libraries loaded afterwards.
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    // dlerror may answer null, which must not reach "%s".
    const char* e = dlerror();
    snprintf(reason, sizeof reason, "%s", e != nullptr ? e : "dlopen failed");
    return reason;
  }
  // Addresses gather here first, so a library that lacks a needed function leaves f as it was.
  void* found[31];
  for (int i = 0; i < 31; i++) {
    found[i] = dlsym(lib, names[i]);
    if (found[i] == nullptr && i != KEEP_TYPE) {
      snprintf(reason, sizeof reason, "%s", names[i]);
      dlclose(lib);
      return reason;
    }
  }
  // Function pointers and object pointers share one size and form on every platform this runs on.
  memcpy(&f, found, sizeof f);
  // The handle is deliberately left open from here on: f points into the library, and closing it
  // would leave those pointers dangling.
  loaded = 1;
  return nullptr;
}

int tv_has_keep() { return loaded && f.vips_foreign_keep_get_type != nullptr; }

int tv_init(int threads) {
  // vips_init has to come before any other libvips call. The cache limit of 0 then stops libvips
  // from keeping finished operations, and with them their images, after the caller has let go.
  if (f.vips_init("tessavine") != 0) return -1;
  f.vips_cache_set_max(0);
  f.vips_concurrency_set(threads);
  return 0;
}

int tv_number(int kind, const char* name) {
  type_fn type = nullptr;
  switch (kind) {
    case TV_FORMAT: type = f.vips_band_format_get_type; break;
    case TV_ACCESS: type = f.vips_access_get_type; break;
    case TV_KERNEL: type = f.vips_kernel_get_type; break;
    case TV_SIZE: type = f.vips_size_get_type; break;
    case TV_SUBSAMPLE: type = f.vips_foreign_subsample_get_type; break;
    // Keep is a set of flags rather than an enum, so it needs the other lookup function. The null
    // test must come first, because this is the one pointer that may be missing after a successful
    // load.
    case TV_KEEP:
      if (f.vips_foreign_keep_get_type == nullptr) return 0;
      return f.vips_flags_from_nick("tessavine", f.vips_foreign_keep_get_type(), name);
    case TV_ANGLE: type = f.vips_angle_get_type; break;
    default: return -1;
  }
  return f.vips_enum_from_nick("tessavine", type(), name);
}

tv_image* tv_open_file(const char* path, int access) { return f.vips_image_new_from_file(path, "access", access, END); }

// Width and height get the same limit, so the picture fits a square box with its shape kept: with
// size 512, a 4096×2048 photo becomes 512×256. "no_rotate" leaves the file's orientation tag
// unapplied, so a turn made by the caller is the only one.
tv_image* tv_thumbnail(const char* path, int size, int size_mode) {
  void* out = nullptr;
  if (f.vips_thumbnail(path, &out, size, "height", size, "size", size_mode, "no_rotate", 1, END) != 0) return nullptr;
  return out;
}

// libvips reads the pixels in place and doesn't copy them, so the memory must outlive the image
// and everything made from it. No stride is passed: rows must follow each other without gaps.
tv_image* tv_from_memory(void* pixels, size_t length, int width, int height, int bands, int format) {
  return f.vips_image_new_from_memory(pixels, length, width, height, bands, format);
}

tv_image* tv_crop(tv_image* in, int left, int top, int width, int height) {
  // The operations that answer through &out return nonzero on failure, which becomes NULL here.
  void* out = nullptr;
  if (f.vips_crop(in, &out, left, top, width, height, END) != 0) return nullptr;
  return out;
}

tv_image* tv_resize(tv_image* in, double hscale, double vscale, int kernel) {
  void* out = nullptr;
  if (f.vips_resize(in, &out, hscale, "vscale", vscale, "kernel", kernel, END) != 0) return nullptr;
  return out;
}

tv_image* tv_rot(tv_image* in, int angle) {
  void* out = nullptr;
  if (f.vips_rot(in, &out, angle, END) != 0) return nullptr;
  return out;
}

tv_image* tv_first_bands(tv_image* in, int n) {
  void* out = nullptr;
  if (f.vips_extract_band(in, &out, 0, "n", n, END) != 0) return nullptr;
  return out;
}

// Appends one constant band of 255, so three colour bands become four with full opacity.
tv_image* tv_with_alpha(tv_image* in) {
  void* out = nullptr;
  if (f.vips_bandjoin_const1(in, &out, 255.0, END) != 0) return nullptr;
  return out;
}

// Works out the pending operations into memory, so later users of the result read finished pixels.
tv_image* tv_copy_memory(tv_image* in) { return f.vips_image_copy_memory(in); }

int tv_write(tv_image* from, tv_image* to) { return f.vips_image_write(from, to); }

// The buffer is allocated by libvips with GLib's allocator and so must go to tv_free, not free.
// Its size is stored in *length.
void* tv_jpeg(tv_image* in, int quality, int keep, int set_subsample, int subsample, size_t* length) {
  void* buf = nullptr;
  int status;
  // An option name the saver doesn't know makes the call fail, and a variable argument list can't
  // be assembled at run time, so each combination is a call of its own. Without keep support the
  // keep argument is ignored.
  if (f.vips_foreign_keep_get_type != nullptr) {
    status = set_subsample
                 ? f.vips_jpegsave_buffer(in, &buf, length, "Q", quality, "keep", keep, "subsample_mode", subsample, END)
                 : f.vips_jpegsave_buffer(in, &buf, length, "Q", quality, "keep", keep, END);
  } else {
    // Older savers know no "keep": "strip" leaves out every piece of metadata the same way.
    status = set_subsample
                 ? f.vips_jpegsave_buffer(in, &buf, length, "Q", quality, "strip", 1, "subsample_mode", subsample, END)
                 : f.vips_jpegsave_buffer(in, &buf, length, "Q", quality, "strip", 1, END);
  }
  return status == 0 ? buf : nullptr;
}

int tv_width(tv_image* in) { return f.vips_image_get_width(in); }
int tv_height(tv_image* in) { return f.vips_image_get_height(in); }
int tv_bands(tv_image* in) { return f.vips_image_get_bands(in); }
int tv_format(tv_image* in) { return f.vips_image_get_format(in); }
void tv_unref(void* object) { f.g_object_unref(object); }
void tv_free(void* buffer) { f.g_free(buffer); }
const char* tv_error() { return loaded ? f.vips_error_buffer() : ""; }
void tv_error_clear() {
  if (loaded) f.vips_error_clear();
}

}  // extern "C"
