// Measures how long a window does not answer. Every interval it sends the window a _NET_WM_PING
// client message, as a window manager does, and waits for the window to send it back to the root
// window. A window whose event loop is blocked answers nothing until the loop runs again, so the
// longest wait for an answer is the longest time a user would have found it frozen.
//
// There is no window manager under Xvfb: the message goes to the window itself, and the window
// sends its answer to the root with the SubstructureNotify and SubstructureRedirect masks. The X
// server hands such an event only to the one client that selected SubstructureRedirect on the root
// (the window manager), so this client selects it, and then does what a window manager must at
// least do: it carries out the map, configure and restack requests of the other windows as they
// asked, or no new window (a dialog) would ever appear. Where a window manager already holds the
// root, the answers reach it, not this client, and the tool says so and stops.
//
//   window_ping (--name TEXT | --id WINDOW) [--interval MS] [--duration S] [--threshold MS]
//               [--wait S] [--close-after S] [--quiet]
//
// --close-after asks the window to close S seconds into the run, as a window manager's close
// button does (a WM_DELETE_WINDOW message), so that the freeze of a close is measured from the
// moment it was asked for.
//
// A freeze that starts just after a ping is first seen by the next one, so the longest wait is
// short of the freeze by up to one interval, and the longest time between two answers (which
// holds the interval itself) is over it by up to one: the freeze lies between the two.
//
// It stops after --duration seconds, on SIGINT or SIGTERM, or when the window is destroyed, and
// then prints the longest wait for an answer and the longest time between two answers, in ms (and
// the longest between two pings sent: more than the interval means this client was held up),
// after a line for each freeze longer than --threshold ms (when it ended and how long its first
// ping waited, or that it still goes on at the end). Exit status: 0 once it
// measured, 2 for a wrong command line, 3 when no such window is found, 4 when the display cannot
// be opened, 5 when a window manager holds the root window.

#include <xcb/xcb.h>

#include <errno.h>
#include <inttypes.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Pings kept in flight at once; one that waited longer than the ring holds is still measured,
// since the oldest unanswered ping is always kept.
#define RING 4096

typedef struct {
  const char* Name;
  uint32_t Id;
  int IntervalMs;
  double DurationS;  // 0: until a signal
  int ThresholdMs;
  double WaitS;
  double CloseAfterS;  // < 0: never
  bool Quiet;
} Options;

typedef struct {
  xcb_connection_t* Conn;
  xcb_window_t Root;
  xcb_window_t Target;
  xcb_atom_t WmProtocols;
  xcb_atom_t NetWmPing;
  xcb_atom_t WmDeleteWindow;
  xcb_atom_t WmName;
  xcb_atom_t NetWmName;
} Display;

static volatile sig_atomic_t StopWanted = 0;

static void on_stop_signal(int Signal) {
  (void)Signal;
  StopWanted = 1;
}

static int64_t now_us(void) {
  struct timespec T;
  clock_gettime(CLOCK_MONOTONIC, &T);
  return (int64_t)T.tv_sec * 1000000 + T.tv_nsec / 1000;
}

// The wall-clock time as HH:MM:SS.mmm, so that a gap can be matched with a log or a screenshot.
static void wall_clock(char* Out, size_t Size) {
  struct timespec T;
  clock_gettime(CLOCK_REALTIME, &T);
  struct tm Local;
  localtime_r(&T.tv_sec, &Local);
  char Base[32];
  strftime(Base, sizeof Base, "%H:%M:%S", &Local);
  snprintf(Out, Size, "%s.%03ld", Base, T.tv_nsec / 1000000);
}

static void usage(FILE* To) {
  fprintf(To,
          "usage: window_ping (--name TEXT | --id WINDOW) [--interval MS] [--duration S]\n"
          "                   [--threshold MS] [--wait S] [--close-after S] [--quiet]\n"
          "  --name TEXT      the first mapped top-level window whose title holds TEXT\n"
          "  --id WINDOW      a window id (decimal or 0x hexadecimal)\n"
          "  --interval MS    time between two pings (default 100)\n"
          "  --duration S     stop after S seconds (default: at SIGINT or SIGTERM)\n"
          "  --threshold MS   log each ping that waited longer than this (default 150)\n"
          "  --wait S         wait up to S seconds for the window to appear (default 10)\n"
          "  --close-after S  ask the window to close S seconds after the first ping\n"
          "  --quiet          print only the summary lines\n");
}

static bool parse_int(const char* Text, long Min, long* Out) {
  char* End = NULL;
  errno = 0;
  const long Value = strtol(Text, &End, 0);
  if (errno != 0 || End == Text || *End != '\0' || Value < Min) return false;
  *Out = Value;
  return true;
}

static bool parse_double(const char* Text, double* Out) {
  char* End = NULL;
  errno = 0;
  const double Value = strtod(Text, &End);
  if (errno != 0 || End == Text || *End != '\0' || Value < 0) return false;
  *Out = Value;
  return true;
}

static int parse_options(int Argc, char** Argv, Options* O) {
  O->Name = NULL;
  O->Id = 0;
  O->IntervalMs = 100;
  O->DurationS = 0;
  O->ThresholdMs = 150;
  O->WaitS = 10;
  O->CloseAfterS = -1;
  O->Quiet = false;
  for (int I = 1; I < Argc; ++I) {
    const char* A = Argv[I];
    const char* V = I + 1 < Argc ? Argv[I + 1] : NULL;
    long L = 0;
    if (strcmp(A, "--help") == 0 || strcmp(A, "-h") == 0) {
      usage(stdout);
      exit(0);
    } else if (strcmp(A, "--quiet") == 0) {
      O->Quiet = true;
      continue;
    }
    if (V == NULL) {
      fprintf(stderr, "window_ping: %s needs a value\n", A);
      return -1;
    }
    if (strcmp(A, "--name") == 0) {
      O->Name = V;
    } else if (strcmp(A, "--id") == 0) {
      if (!parse_int(V, 1, &L) || L > 0xffffffffL) {
        fprintf(stderr, "window_ping: %s is no window id\n", V);
        return -1;
      }
      O->Id = (uint32_t)L;
    } else if (strcmp(A, "--interval") == 0) {
      if (!parse_int(V, 1, &L) || L > 60000) {
        fprintf(stderr, "window_ping: the interval is a number of ms from 1 to 60000, not %s\n", V);
        return -1;
      }
      O->IntervalMs = (int)L;
    } else if (strcmp(A, "--threshold") == 0) {
      if (!parse_int(V, 0, &L) || L > 3600000) {
        fprintf(stderr, "window_ping: the threshold is a number of ms, not %s\n", V);
        return -1;
      }
      O->ThresholdMs = (int)L;
    } else if (strcmp(A, "--duration") == 0) {
      if (!parse_double(V, &O->DurationS)) {
        fprintf(stderr, "window_ping: the duration is a number of seconds, not %s\n", V);
        return -1;
      }
    } else if (strcmp(A, "--close-after") == 0) {
      if (!parse_double(V, &O->CloseAfterS)) {
        fprintf(stderr, "window_ping: --close-after takes a number of seconds, not %s\n", V);
        return -1;
      }
    } else if (strcmp(A, "--wait") == 0) {
      if (!parse_double(V, &O->WaitS)) {
        fprintf(stderr, "window_ping: the wait is a number of seconds, not %s\n", V);
        return -1;
      }
    } else {
      fprintf(stderr, "window_ping: unknown option %s\n", A);
      return -1;
    }
    ++I;
  }
  if ((O->Name == NULL) == (O->Id == 0)) {
    fprintf(stderr, "window_ping: give the window by --name or by --id (one of them)\n");
    return -1;
  }
  return 0;
}

static xcb_atom_t intern(xcb_connection_t* Conn, const char* Name) {
  xcb_intern_atom_reply_t* R = xcb_intern_atom_reply(Conn, xcb_intern_atom(Conn, 0, (uint16_t)strlen(Name), Name), NULL);
  if (R == NULL) return XCB_ATOM_NONE;
  const xcb_atom_t Atom = R->atom;
  free(R);
  return Atom;
}

// Whether the window lists _NET_WM_PING in WM_PROTOCOLS: a window that does not would never
// answer, and every ping would count as a freeze.
static bool answers_pings(const Display* D, xcb_window_t W) {
  xcb_get_property_reply_t* R =
      xcb_get_property_reply(D->Conn, xcb_get_property(D->Conn, 0, W, D->WmProtocols, XCB_ATOM_ATOM, 0, 64), NULL);
  if (R == NULL) return false;
  bool Found = false;
  const int Count = xcb_get_property_value_length(R) / (int)sizeof(xcb_atom_t);
  const xcb_atom_t* Atoms = (const xcb_atom_t*)xcb_get_property_value(R);
  for (int I = 0; I < Count; ++I) Found = Found || Atoms[I] == D->NetWmPing;
  free(R);
  return Found;
}

// The window's title (_NET_WM_NAME, else WM_NAME) into Out; empty when it has none.
static void title_of(const Display* D, xcb_window_t W, char* Out, size_t Size) {
  Out[0] = '\0';
  const xcb_atom_t Names[2] = {D->NetWmName, D->WmName};
  for (int N = 0; N < 2 && Out[0] == '\0'; ++N) {
    xcb_get_property_reply_t* R =
        xcb_get_property_reply(D->Conn, xcb_get_property(D->Conn, 0, W, Names[N], XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), NULL);
    if (R == NULL) continue;
    const int Length = xcb_get_property_value_length(R);
    if (Length > 0) {
      const size_t Copy = (size_t)Length < Size - 1 ? (size_t)Length : Size - 1;
      memcpy(Out, xcb_get_property_value(R), Copy);
      Out[Copy] = '\0';
    }
    free(R);
  }
}

static bool is_viewable(const Display* D, xcb_window_t W) {
  xcb_get_window_attributes_reply_t* R = xcb_get_window_attributes_reply(D->Conn, xcb_get_window_attributes(D->Conn, W), NULL);
  if (R == NULL) return false;
  const bool Viewable = R->map_state == XCB_MAP_STATE_VIEWABLE;
  free(R);
  return Viewable;
}

// The first mapped child of the root whose title holds Name and that answers pings. With no window
// manager the program's top-level windows are the root's own children.
static xcb_window_t find_by_name(const Display* D, const char* Name) {
  xcb_query_tree_reply_t* Tree = xcb_query_tree_reply(D->Conn, xcb_query_tree(D->Conn, D->Root), NULL);
  if (Tree == NULL) return XCB_WINDOW_NONE;
  xcb_window_t Found = XCB_WINDOW_NONE;
  const xcb_window_t* Children = xcb_query_tree_children(Tree);
  const int Count = xcb_query_tree_children_length(Tree);
  for (int I = 0; I < Count && Found == XCB_WINDOW_NONE; ++I) {
    char Title[1024];
    title_of(D, Children[I], Title, sizeof Title);
    if (strstr(Title, Name) != NULL && is_viewable(D, Children[I]) && answers_pings(D, Children[I])) Found = Children[I];
  }
  free(Tree);
  return Found;
}

static void send_ping(const Display* D, uint32_t Sequence) {
  xcb_client_message_event_t Ping;
  memset(&Ping, 0, sizeof Ping);
  Ping.response_type = XCB_CLIENT_MESSAGE;
  Ping.format = 32;
  Ping.window = D->Target;
  Ping.type = D->WmProtocols;
  Ping.data.data32[0] = D->NetWmPing;
  Ping.data.data32[1] = XCB_CURRENT_TIME;
  Ping.data.data32[2] = D->Target;
  // The window sends the whole message back; the fourth word tells which ping it answers.
  Ping.data.data32[3] = Sequence;
  xcb_send_event(D->Conn, 0, D->Target, XCB_EVENT_MASK_NO_EVENT, (const char*)&Ping);
  xcb_flush(D->Conn);
}

// What a window manager's close button sends.
static void send_close(const Display* D) {
  xcb_client_message_event_t Close;
  memset(&Close, 0, sizeof Close);
  Close.response_type = XCB_CLIENT_MESSAGE;
  Close.format = 32;
  Close.window = D->Target;
  Close.type = D->WmProtocols;
  Close.data.data32[0] = D->WmDeleteWindow;
  Close.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(D->Conn, 0, D->Target, XCB_EVENT_MASK_NO_EVENT, (const char*)&Close);
  xcb_flush(D->Conn);
}

typedef struct {
  int64_t SentUs[RING];
  uint32_t NextSequence;     // the next ping's number
  uint32_t OldestUnanswered; // pings before it are answered (or given up as lost in the ring)
  int64_t StartUs;
  int64_t LastAnswerUs;      // 0 before the first answer
  int64_t LongestWaitUs;
  int64_t LongestBetweenUs;
  int64_t LastSentUs;        // 0 before the first ping
  int64_t LongestSendGapUs;  // over the interval: this client itself was held up
  uint32_t Answered;
  int ThresholdMs;
  bool Quiet;
} Tally;

static void log_wait(const Tally* T, uint32_t Sequence, int64_t WaitUs, bool StillWaiting) {
  if (T->Quiet || WaitUs <= (int64_t)T->ThresholdMs * 1000) return;
  char Clock[48];
  wall_clock(Clock, sizeof Clock);
  printf("gap at %s (+%" PRId64 " ms): ping %" PRIu32 " %s %" PRId64 " ms\n", Clock, (now_us() - T->StartUs) / 1000,
         Sequence, StillWaiting ? "still unanswered after" : "answered after", WaitUs / 1000);
  fflush(stdout);
}

static void take_answer(Tally* T, uint32_t Sequence, int64_t AtUs) {
  // An answer for a ping already counted (or not sent by this run) changes nothing.
  if (Sequence >= T->NextSequence || Sequence < T->OldestUnanswered) return;
  // The window answers in order: every ping up to this one has now been answered too, and the
  // oldest of them waited longest.
  const int64_t SentUs = T->SentUs[T->OldestUnanswered % RING];
  const int64_t WaitUs = AtUs - SentUs;
  if (WaitUs > T->LongestWaitUs) T->LongestWaitUs = WaitUs;
  // One line per freeze: the pings sent during it are answered in a burst after the first one,
  // each sent after the last answer before the burst but before the first answer of it.
  if (T->LastAnswerUs < SentUs) log_wait(T, T->OldestUnanswered, WaitUs, false);
  T->Answered += Sequence + 1 - T->OldestUnanswered;
  T->OldestUnanswered = Sequence + 1;
  if (T->LastAnswerUs != 0 && AtUs - T->LastAnswerUs > T->LongestBetweenUs) T->LongestBetweenUs = AtUs - T->LastAnswerUs;
  T->LastAnswerUs = AtUs;
}

// Carries out a window's configure request as it asked: the values come in the order of their
// mask bits.
static void pass_configure_request(const Display* D, const xcb_configure_request_event_t* R) {
  uint32_t Values[7];
  int N = 0;
  const uint16_t Mask = R->value_mask;
  if (Mask & XCB_CONFIG_WINDOW_X) Values[N++] = (uint32_t)(int32_t)R->x;
  if (Mask & XCB_CONFIG_WINDOW_Y) Values[N++] = (uint32_t)(int32_t)R->y;
  if (Mask & XCB_CONFIG_WINDOW_WIDTH) Values[N++] = R->width;
  if (Mask & XCB_CONFIG_WINDOW_HEIGHT) Values[N++] = R->height;
  if (Mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) Values[N++] = R->border_width;
  if (Mask & XCB_CONFIG_WINDOW_SIBLING) Values[N++] = R->sibling;
  if (Mask & XCB_CONFIG_WINDOW_STACK_MODE) Values[N++] = R->stack_mode;
  xcb_configure_window(D->Conn, R->window, Mask, Values);
  xcb_flush(D->Conn);
}

// Reads every event that arrived. Returns false once the window is gone.
static bool drain(const Display* D, Tally* T) {
  xcb_generic_event_t* E;
  bool Alive = true;
  while ((E = xcb_poll_for_event(D->Conn)) != NULL) {
    const uint8_t Type = E->response_type & 0x7f;
    if (Type == XCB_CLIENT_MESSAGE) {
      const xcb_client_message_event_t* M = (const xcb_client_message_event_t*)E;
      if (M->window == D->Root && M->type == D->WmProtocols && M->data.data32[0] == D->NetWmPing &&
          M->data.data32[2] == D->Target)
        take_answer(T, M->data.data32[3], now_us());
    } else if (Type == XCB_MAP_REQUEST) {
      xcb_map_window(D->Conn, ((const xcb_map_request_event_t*)E)->window);
      xcb_flush(D->Conn);
    } else if (Type == XCB_CONFIGURE_REQUEST) {
      pass_configure_request(D, (const xcb_configure_request_event_t*)E);
    } else if (Type == XCB_CIRCULATE_REQUEST) {
      const xcb_circulate_request_event_t* C = (const xcb_circulate_request_event_t*)E;
      const uint32_t Stack = C->place == XCB_PLACE_ON_TOP ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
      xcb_configure_window(D->Conn, C->window, XCB_CONFIG_WINDOW_STACK_MODE, &Stack);
      xcb_flush(D->Conn);
    } else if (Type == XCB_DESTROY_NOTIFY) {
      const xcb_destroy_notify_event_t* Gone = (const xcb_destroy_notify_event_t*)E;
      if (Gone->window == D->Target) Alive = false;
    } else if (Type == 0) {
      const xcb_generic_error_t* Error = (const xcb_generic_error_t*)E;
      // BadWindow for the window pinged: it went between two pings. Another window may go
      // between its request and this client carrying it out; that changes nothing.
      if (Error->error_code == XCB_WINDOW && Error->resource_id == D->Target) Alive = false;
    }
    free(E);
  }
  return Alive;
}

int main(int Argc, char** Argv) {
  Options O;
  if (parse_options(Argc, Argv, &O) != 0) {
    usage(stderr);
    return 2;
  }

  int ScreenNumber = 0;
  Display D;
  memset(&D, 0, sizeof D);
  D.Conn = xcb_connect(NULL, &ScreenNumber);
  if (xcb_connection_has_error(D.Conn)) {
    fprintf(stderr, "window_ping: cannot open the display %s; is DISPLAY set to a running X server?\n",
            getenv("DISPLAY") != NULL ? getenv("DISPLAY") : "(DISPLAY is not set)");
    return 4;
  }
  xcb_screen_iterator_t Screens = xcb_setup_roots_iterator(xcb_get_setup(D.Conn));
  for (int I = 0; I < ScreenNumber; ++I) xcb_screen_next(&Screens);
  D.Root = Screens.data->root;
  D.WmProtocols = intern(D.Conn, "WM_PROTOCOLS");
  D.NetWmPing = intern(D.Conn, "_NET_WM_PING");
  D.WmDeleteWindow = intern(D.Conn, "WM_DELETE_WINDOW");
  D.WmName = XCB_ATOM_WM_NAME;
  D.NetWmName = intern(D.Conn, "_NET_WM_NAME");

  struct sigaction Stop;
  memset(&Stop, 0, sizeof Stop);
  Stop.sa_handler = on_stop_signal;
  sigaction(SIGINT, &Stop, NULL);
  sigaction(SIGTERM, &Stop, NULL);

  // Find the window, waiting for it to appear.
  const int64_t WaitUntil = now_us() + (int64_t)(O.WaitS * 1e6);
  for (;;) {
    if (O.Id != 0) {
      D.Target = answers_pings(&D, O.Id) ? O.Id : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    } else {
      D.Target = find_by_name(&D, O.Name);
    }
    if (D.Target != XCB_WINDOW_NONE || StopWanted || now_us() >= WaitUntil) break;
    struct timespec Pause = {0, 100 * 1000000L};
    nanosleep(&Pause, NULL);
  }
  if (D.Target == XCB_WINDOW_NONE) {
    if (O.Id != 0)
      fprintf(stderr, "window_ping: window 0x%" PRIx32 " does not exist or does not list _NET_WM_PING in WM_PROTOCOLS\n", O.Id);
    else
      fprintf(stderr, "window_ping: no mapped window whose title holds \"%s\" and that answers _NET_WM_PING\n", O.Name);
    return 3;
  }

  // The answers come to the root; the window's own structure events tell when it is destroyed.
  const uint32_t RootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  xcb_generic_error_t* Refused =
      xcb_request_check(D.Conn, xcb_change_window_attributes_checked(D.Conn, D.Root, XCB_CW_EVENT_MASK, &RootMask));
  if (Refused != NULL) {
    free(Refused);
    fprintf(stderr,
            "window_ping: a window manager already holds the root window, and the answers go to it; run this "
            "under an X server without one (Xvfb)\n");
    xcb_disconnect(D.Conn);
    return 5;
  }
  const uint32_t TargetMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(D.Conn, D.Target, XCB_CW_EVENT_MASK, &TargetMask);
  xcb_flush(D.Conn);

  char Title[1024];
  title_of(&D, D.Target, Title, sizeof Title);
  if (!O.Quiet) {
    printf("pinging window 0x%" PRIx32 " \"%s\" every %d ms\n", D.Target, Title, O.IntervalMs);
    fflush(stdout);
  }

  static Tally T;
  memset(&T, 0, sizeof T);
  T.ThresholdMs = O.ThresholdMs;
  T.Quiet = O.Quiet;
  T.StartUs = now_us();
  const int64_t EndUs = O.DurationS > 0 ? T.StartUs + (int64_t)(O.DurationS * 1e6) : INT64_MAX;
  const int64_t IntervalUs = (int64_t)O.IntervalMs * 1000;
  int64_t NextPingUs = T.StartUs;
  const int64_t CloseAtUs = O.CloseAfterS >= 0 ? T.StartUs + (int64_t)(O.CloseAfterS * 1e6) : INT64_MAX;
  bool CloseSent = false;
  bool Alive = true;
  const char* Ended = "stopped";
  struct pollfd Fd = {xcb_get_file_descriptor(D.Conn), POLLIN, 0};

  while (!StopWanted && Alive) {
    const int64_t Now = now_us();
    if (Now >= EndUs) {
      Ended = "duration reached";
      break;
    }
    if (!CloseSent && Now >= CloseAtUs) {
      CloseSent = true;
      send_close(&D);
      if (!O.Quiet) {
        char Clock[48];
        wall_clock(Clock, sizeof Clock);
        printf("close asked at %s (+%" PRId64 " ms)\n", Clock, (Now - T.StartUs) / 1000);
        fflush(stdout);
      }
    }
    if (Now >= NextPingUs) {
      // The oldest unanswered ping is kept even when the ring fills up, so a long freeze is
      // still measured from its start.
      if (T.NextSequence - T.OldestUnanswered < RING - 1) {
        if (T.LastSentUs != 0 && Now - T.LastSentUs > T.LongestSendGapUs) T.LongestSendGapUs = Now - T.LastSentUs;
        T.LastSentUs = Now;
        T.SentUs[T.NextSequence % RING] = Now;
        send_ping(&D, T.NextSequence);
        ++T.NextSequence;
      }
      NextPingUs += IntervalUs;
      if (NextPingUs < Now) NextPingUs = Now + IntervalUs;
    }
    int64_t SleepUs = NextPingUs - now_us();
    if (!CloseSent && CloseAtUs - now_us() < SleepUs) SleepUs = CloseAtUs - now_us();
    if (EndUs - now_us() < SleepUs) SleepUs = EndUs - now_us();
    if (SleepUs < 0) SleepUs = 0;
    const int Ready = poll(&Fd, 1, (int)((SleepUs + 999) / 1000));
    if (Ready < 0 && errno != EINTR) break;
    if (xcb_connection_has_error(D.Conn)) {
      Ended = "the X connection broke";
      break;
    }
    Alive = drain(&D, &T);
    if (!Alive) Ended = "the window was destroyed";
  }
  if (Alive && !xcb_connection_has_error(D.Conn)) {
    // Answers already on their way count.
    xcb_flush(D.Conn);
    Alive = drain(&D, &T);
  }

  // A ping still unanswered at the end waited at least until now.
  const int64_t EndNow = now_us();
  int64_t Pending = 0;
  if (T.OldestUnanswered < T.NextSequence) {
    Pending = EndNow - T.SentUs[T.OldestUnanswered % RING];
    log_wait(&T, T.OldestUnanswered, Pending, true);
  }
  // Counted even when the window went meanwhile: it did not answer until it was gone.
  if (Pending > IntervalUs && Pending > T.LongestWaitUs) T.LongestWaitUs = Pending;

  printf("ended: %s after %" PRId64 " ms\n", Ended, (EndNow - T.StartUs) / 1000);
  printf("pings_sent=%" PRIu32 " answered=%" PRIu32 "\n", T.NextSequence, T.Answered);
  printf("still_unanswered_ms=%" PRId64 "\n", Pending / 1000);
  printf("longest_between_pings_ms=%" PRId64 "\n", T.LongestSendGapUs / 1000);
  printf("longest_between_answers_ms=%" PRId64 "\n", T.LongestBetweenUs / 1000);
  printf("longest_no_answer_ms=%" PRId64 "\n", T.LongestWaitUs / 1000);
  fflush(stdout);
  xcb_disconnect(D.Conn);
  return 0;
}
