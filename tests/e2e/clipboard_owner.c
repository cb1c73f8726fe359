/* A program that owns the X clipboard, for the desktop test.
 *
 *   clipboard_owner hang        takes the clipboard and never answers anyone, as a frozen program
 *   clipboard_owner serve FILE  takes the clipboard and offers FILE's bytes as UTF-8 text
 *
 * It prints "owner" once the clipboard is its own, and runs until it is killed. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char *read_file(const char *path, long *size) {
  FILE *f = fopen(path, "rb");
  if (!f) return NULL;
  char *bytes = NULL;
  if (fseek(f, 0, SEEK_END) == 0 && (*size = ftell(f)) >= 0 && fseek(f, 0, SEEK_SET) == 0 &&
      (bytes = malloc((size_t)*size + 1)) && fread(bytes, 1, (size_t)*size, f) != (size_t)*size) {
    free(bytes);
    bytes = NULL;
  }
  fclose(f);
  return bytes;
}

static void answer(Display *d, const XSelectionRequestEvent *request, Atom property) {
  XSelectionEvent reply = {0};
  reply.type = SelectionNotify;
  reply.display = d;
  reply.requestor = request->requestor;
  reply.selection = request->selection;
  reply.target = request->target;
  reply.property = property;
  reply.time = request->time;
  XSendEvent(d, request->requestor, False, NoEventMask, (XEvent *)&reply);
  XFlush(d);
}

int main(int argc, char **argv) {
  int hang = argc == 2 && strcmp(argv[1], "hang") == 0, serve = argc == 3 && strcmp(argv[1], "serve") == 0;
  if (!hang && !serve) {
    fprintf(stderr, "usage: clipboard_owner hang | clipboard_owner serve FILE\n");
    return 2;
  }
  long size = 0;
  char *text = serve ? read_file(argv[2], &size) : NULL;
  if (serve && !text) {
    perror(argv[2]);
    return 2;
  }
  Display *d = XOpenDisplay(NULL);
  if (!d) return 2;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False),
       utf8 = XInternAtom(d, "UTF8_STRING", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  if (XGetSelectionOwner(d, clipboard) != w) return 1;
  printf("owner\n");
  fflush(stdout);
  if (hang) {
    for (;;) pause();
  }
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != SelectionRequest) continue;
    const XSelectionRequestEvent *request = &e.xselectionrequest;
    Atom property = request->property != None ? request->property : request->target;
    if (request->target == targets) {
      Atom offered[] = {targets, utf8};
      XChangeProperty(d, request->requestor, property, XA_ATOM, 32, PropModeReplace, (unsigned char *)offered, 2);
      answer(d, request, property);
    } else if (request->target == utf8) {
      XChangeProperty(d, request->requestor, property, utf8, 8, PropModeReplace, (unsigned char *)text, (int)size);
      answer(d, request, property);
    } else {
      answer(d, request, None);
    }
  }
}
