// road-editor <report-file> <text> [<selection start> <selection end>]
// A window titled "Road Editor" at the top-left corner with one text view (wrapped, scrolled)
// holding <text>, the given character range selected and the focus on it.
// Every change of the text is written to <report-file> (whole file, replaced).
// Each line "<start> <end> <editable> <text>" on standard input replaces the
// text, selects that range (a negative start selects nothing) and makes the
// view editable (1) or read-only (0); once it is in place, the number of lines
// taken so far is written to <report-file>.taken, so that a line that changes
// nothing visible (the same text again) can be waited for too.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string report_path;
int lines_taken = 0;

// Replaced whole: a reader never sees half a file.
void write_file(const std::string& path, const char* content) {
  const std::string temporary = path + ".tmp";
  if (FILE* f = std::fopen(temporary.c_str(), "wb")) {
    std::fputs(content, f);
    std::fclose(f);
    std::rename(temporary.c_str(), path.c_str());
  }
}

void report(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  char* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  write_file(report_path, text);
  g_free(text);
}

// Input the display sent before a line was written (the end of a click of an earlier step, held up
// on a busy machine) is handled before the line: otherwise the main loop may take the line between
// two of those events, and a late click would move the caret off the selection just made.
void handle_input_sent_so_far() {
  GdkDisplay* display = gdk_display_get_default();
  gdk_display_sync(display);
  while (GdkEvent* event = gdk_display_get_event(display)) {
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

void select(GtkTextBuffer* buffer, int start, int end) {
  GtkTextIter a, b;
  gtk_text_buffer_get_iter_at_offset(buffer, &a, start < 0 ? 0 : start);
  gtk_text_buffer_get_iter_at_offset(buffer, &b, start < 0 ? 0 : end);
  gtk_text_buffer_select_range(buffer, &a, &b);
}

gboolean on_command(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* view = static_cast<GtkTextView*>(data);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  char* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  handle_input_sent_so_far();
  int start = 0, end = 0, editable = 1, used = 0;
  if (std::sscanf(line, "%d %d %d %n", &start, &end, &editable, &used) == 3) {
    std::string text(line + used);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    gtk_text_buffer_set_text(buffer, text.c_str(), -1);
    select(buffer, start, end);
    gtk_text_view_set_editable(view, editable != 0);
  }
  g_free(line);
  write_file(report_path + ".taken", std::to_string(++lines_taken).c_str());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: road-editor <report-file> <text> [<start> <end>]\n");
    return 2;
  }
  g_set_prgname("road-editor");
  gtk_init(&argc, &argv);
  report_path = argv[1];

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Road Editor");
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = gtk_text_view_new();
  // Wrapped and scrolled: a long text never grows the window (a window larger than X can hold
  // crashes Xvfb once a compositing manager redirects it).
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD_CHAR);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_text_buffer_set_text(buffer, argv[2], -1);
  if (argc == 5) select(buffer, std::atoi(argv[3]), std::atoi(argv[4]));
  g_signal_connect(buffer, "changed", G_CALLBACK(report), nullptr);
  report(buffer, nullptr);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), on_command, view);

  gtk_container_add(GTK_CONTAINER(window), scrolled);
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(view);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}
