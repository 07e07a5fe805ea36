// A seat with a pointer and a touch screen for a headless Weston, whose backend has none:
// SDL's Wayland driver does not start on a compositor without a seat.
#include <libweston/libweston.h>
#include <stdlib.h>
#include <wayland-server.h>

// Exported by libweston, declared in a header Debian does not install.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* seat_name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_touch(struct weston_seat* seat);
struct weston_touch_device* weston_touch_create_touch_device(struct weston_touch* touch, const char* syspath,
                                                             void* backend_data,
                                                             const struct weston_touch_device_ops* ops);

struct touch_seat {
  struct weston_seat seat;
  struct weston_touch_device* device;
};

WL_EXPORT int wet_module_init(struct weston_compositor* compositor, int* argc, char* argv[]) {
  (void)argc;
  (void)argv;
  struct touch_seat* ts = calloc(1, sizeof *ts);
  if (!ts) return -1;
  weston_seat_init(&ts->seat, compositor, "default");
  weston_seat_init_pointer(&ts->seat);
  weston_seat_init_touch(&ts->seat);
  ts->device = weston_touch_create_touch_device(weston_seat_get_touch(&ts->seat), "wm-touch", NULL, NULL);
  if (!ts->device) return -1;
  return 0;
}
