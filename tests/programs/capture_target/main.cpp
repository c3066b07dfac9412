// A window with an entry and a text view, one of them focused with a selection.
//   lexorin-capture-target --class NAME --report FILE [--focus entry|textview|readonly]
//                          [--text TEXT] [--select START END] [--no-a11y] [--copy-delay MS]
// Writes "ready" to FILE once the window has the focus, and then the entry's text
// after each change ("entry:<text>"), so that a test can see what was pasted, and "copy"
// whenever the entry is asked to copy (Control+C). With --copy-delay the entry puts its
// selection on the clipboard only MS milliseconds after it was asked, as a slow
// application does.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
  std::string klass = "LexorinCaptureTarget";
  std::string report;
  std::string focus = "entry";
  std::string text = "hello entry world";
  int start = 0, end = 0;
  int copy_delay_ms = 0;
};

Options options;
GtkWidget* focus_widget = nullptr;
bool reported_ready = false;

void report(const std::string& line) {
  FILE* f = std::fopen(options.report.c_str(), "a");
  if (!f) return;
  std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
}

void on_entry_changed(GtkEditable* editable, gpointer) {
  report(std::string("entry:") + gtk_entry_get_text(GTK_ENTRY(editable)));
}

void on_copy(GtkEntry* entry, gpointer) {
  report("copy");
  if (options.copy_delay_ms <= 0) return;
  g_signal_stop_emission_by_name(entry, "copy-clipboard");
  int start = 0, end = 0;
  if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end)) return;
  g_timeout_add(
      static_cast<guint>(options.copy_delay_ms),
      [](gpointer text) -> gboolean {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), static_cast<gchar*>(text), -1);
        g_free(text);
        return G_SOURCE_REMOVE;
      },
      gtk_editable_get_chars(GTK_EDITABLE(entry), start, end));
}

gboolean select_and_report(gpointer) {
  if (GTK_IS_ENTRY(focus_widget)) {
    gtk_editable_select_region(GTK_EDITABLE(focus_widget), options.start, options.end);
  } else {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(focus_widget));
    GtkTextIter a, b;
    gtk_text_buffer_get_iter_at_offset(buffer, &a, options.start);
    gtk_text_buffer_get_iter_at_offset(buffer, &b, options.end);
    gtk_text_buffer_select_range(buffer, &a, &b);
  }
  return G_SOURCE_REMOVE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer) {
  if (!reported_ready) {
    reported_ready = true;
    gtk_widget_grab_focus(focus_widget);
    select_and_report(nullptr);
    // Let the focus and selection reach the accessibility tree before the test looks.
    g_timeout_add(
        300,
        [](gpointer) -> gboolean {
          report("ready");
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--class" && i + 1 < argc)
      options.klass = argv[++i];
    else if (arg == "--report" && i + 1 < argc)
      options.report = argv[++i];
    else if (arg == "--focus" && i + 1 < argc)
      options.focus = argv[++i];
    else if (arg == "--text" && i + 1 < argc)
      options.text = argv[++i];
    else if (arg == "--select" && i + 2 < argc) {
      options.start = std::atoi(argv[++i]);
      options.end = std::atoi(argv[++i]);
    } else if (arg == "--copy-delay" && i + 1 < argc) {
      options.copy_delay_ms = std::atoi(argv[++i]);
    } else if (arg == "--no-a11y") {
      setenv("NO_AT_BRIDGE", "1", 1);
      setenv("GTK_A11Y", "none", 1);
    }
  }
  gdk_set_program_class(options.klass.c_str());
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), options.klass.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
  GtkWidget* entry = gtk_entry_new();
  GtkWidget* readonly = gtk_entry_new();
  GtkWidget* view = gtk_text_view_new();
  gtk_editable_set_editable(GTK_EDITABLE(readonly), FALSE);
  gtk_entry_set_text(GTK_ENTRY(readonly), options.text.c_str());
  if (options.focus == "entry") gtk_entry_set_text(GTK_ENTRY(entry), options.text.c_str());
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), options.text.c_str(), -1);
  g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), nullptr);
  g_signal_connect(entry, "copy-clipboard", G_CALLBACK(on_copy), nullptr);
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), readonly, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), view, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);

  focus_widget = options.focus == "textview" ? view : options.focus == "readonly" ? readonly : entry;
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_main();
  return 0;
}
