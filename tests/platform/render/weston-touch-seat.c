// A seat with a pointer and a touch screen for a headless Weston, whose backend has none: SDL's
// Wayland driver does not start on a compositor without a seat, and tests put fingers on the
// screen by writing lines to the FIFO named by WM_WESTON_TOUCH_FIFO:
//   down ID X Y | motion ID X Y | up ID | frame
// X and Y in the compositor's points. Weston hands them to the client under the finger as a
// real touch screen's events; a finger put down where no window is shown yet touches nothing.
#include <errno.h>
#include <fcntl.h>
#include <libweston/libweston.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>

// Exported by libweston, declared in a header Debian does not install.
void weston_seat_init(struct weston_seat* seat, struct weston_compositor* ec, const char* seat_name);
int weston_seat_init_pointer(struct weston_seat* seat);
int weston_seat_init_touch(struct weston_seat* seat);
struct weston_touch_device* weston_touch_create_touch_device(struct weston_touch* touch, const char* syspath,
                                                             void* backend_data,
                                                             const struct weston_touch_device_ops* ops);
void notify_touch_normalized(struct weston_touch_device* device, const struct timespec* time, int touch_id, double x,
                             double y, const struct weston_point2d_device_normalized* norm, int touch_type);
void notify_touch_frame(struct weston_touch_device* device);

struct touch_seat {
  struct weston_seat seat;
  struct weston_touch_device* device;
  int fd;
  char line[256];
  size_t used;
};

static void run_line(struct touch_seat* ts, const char* line) {
  struct timespec now;
  weston_compositor_get_time(&now);
  int id = 0;
  double x = 0, y = 0;
  if (sscanf(line, "down %d %lf %lf", &id, &x, &y) == 3) {
    notify_touch_normalized(ts->device, &now, id, x, y, NULL, WL_TOUCH_DOWN);
  } else if (sscanf(line, "motion %d %lf %lf", &id, &x, &y) == 3) {
    notify_touch_normalized(ts->device, &now, id, x, y, NULL, WL_TOUCH_MOTION);
  } else if (sscanf(line, "up %d", &id) == 1) {
    notify_touch_normalized(ts->device, &now, id, 0, 0, NULL, WL_TOUCH_UP);
  } else if (strncmp(line, "frame", 5) == 0) {
    notify_touch_frame(ts->device);
  } else {
    weston_log("touch seat: unknown line '%s'\n", line);
  }
}

static int readable(int fd, uint32_t mask, void* data) {
  (void)mask;
  struct touch_seat* ts = data;
  for (;;) {
    const ssize_t n = read(fd, ts->line + ts->used, sizeof ts->line - 1 - ts->used);
    if (n <= 0) break;
    ts->used += (size_t)n;
    char* end;
    while ((end = memchr(ts->line, '\n', ts->used))) {
      *end = '\0';
      run_line(ts, ts->line);
      const size_t rest = ts->used - (size_t)(end + 1 - ts->line);
      memmove(ts->line, end + 1, rest);
      ts->used = rest;
    }
    if (ts->used == sizeof ts->line - 1) ts->used = 0;  // a line too long for anything: dropped
  }
  return 0;
}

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
  const char* fifo = getenv("WM_WESTON_TOUCH_FIFO");
  if (!fifo || !*fifo) return 0;
  // Opened for writing too, so the FIFO never reads as ended between two writers.
  ts->fd = open(fifo, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (ts->fd < 0) {
    weston_log("touch seat: cannot open %s: %s\n", fifo, strerror(errno));
    return -1;
  }
  wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), ts->fd, WL_EVENT_READABLE, readable, ts);
  return 0;
}
