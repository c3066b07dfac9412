#include "shell/tray.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "handles/glib.hpp"
#include "handles/x11.hpp"
#include "shell/app_handle.hpp"
#include "shell/gtk/tray_icons.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::shell {

namespace {

using handles::GErrorPtr;
using handles::GObjectPtr;

std::string message_of(GError* error, const char* fallback) {
  return error && error->message ? std::string(error->message) : std::string(fallback);
}

// Replaces the file in one step (GLib writes a temporary file and renames it), so a host
// reading the folder never sees half an icon.
std::expected<void, std::string> write_text(const std::filesystem::path& file, const std::string& text) {
  GError* raw = nullptr;
  if (!g_file_set_contents(file.c_str(), text.data(), static_cast<gssize>(text.size()), &raw)) {
    GErrorPtr error(raw);
    return std::unexpected(message_of(raw, "cannot write the tray icon"));
  }
  return {};
}

std::expected<void, std::string> write_png(const std::filesystem::path& file, const Image& icon) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                              static_cast<int>(icon.height)));
  if (!pixbuf) return std::unexpected(std::string("cannot allocate the tray icon"));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  for (std::uint32_t row = 0; row < icon.height; ++row)
    std::memcpy(pixels + static_cast<std::size_t>(row) * stride, icon.rgba.data() + row * icon.width * 4,
                icon.width * 4);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* raw = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf.get(), &buffer, &size, "png", &raw, nullptr);
  const handles::GCharPtr png(buffer);
  if (!saved) {
    GErrorPtr error(raw);
    return std::unexpected(message_of(raw, "cannot write the tray icon"));
  }
  return write_text(file, std::string(png.get(), size));
}

// Hosts find the icons by name in a folder of this session's runtime folder; each file is replaced
// atomically so a host never reads half of one. Returns the folder.
std::expected<std::string, std::string> write_icons(const TrayDefinition& def) {
  const std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / def.id / "icons";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected("cannot create " + dir.string() + ": " + ec.message());
  if (auto w = write_text(dir / (def.icon_name + kSymbolicSuffix + ".svg"), def.symbolic_svg); !w)
    return std::unexpected(w.error());
  constexpr Rgb kLight{0.96, 0.96, 0.96}, kDark{0.11, 0.11, 0.12};
  const std::pair<TrayPixmap, Image> pixmaps[] = {
      {TrayPixmap::light, in_colour(def.icon, kLight)},
      {TrayPixmap::dark, in_colour(def.icon, kDark)},
      {TrayPixmap::outlined, outlined(def.icon, kDark, kLight, 2)},
  };
  for (const auto& [pixmap, image] : pixmaps)
    if (auto w = write_png(dir / (def.icon_name + pixmap_suffix(pixmap)), image); !w)
      return std::unexpected(w.error());
  return dir.string();
}

// The tray manager's foreground colour, when the XEmbed tray of the screen announces one.
std::optional<Rgb> tray_foreground(GdkScreen* screen) {
  if (!GDK_IS_X11_SCREEN(screen)) return std::nullopt;
  Display* display = GDK_SCREEN_XDISPLAY(screen);
  const std::string selection =
      "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  const ::Window manager = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
  if (manager == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  gdk_x11_display_error_trap_push(gdk_screen_get_display(screen));
  const int status =
      XGetWindowProperty(display, manager, XInternAtom(display, "_NET_SYSTEM_TRAY_COLORS", False), 0, 12,
                         False, XA_CARDINAL, &type, &format, &count, &after, &raw);
  gdk_x11_display_error_trap_pop_ignored(gdk_screen_get_display(screen));
  const handles::XPtr<unsigned char> data(raw);
  std::optional<Rgb> colour;
  // Foreground, error, warning and success colours, 16 bits a channel; the first one matters.
  if (status == Success && data && format == 32 && count >= 3) {
    const auto* values = reinterpret_cast<const unsigned long*>(data.get());
    const auto channel = [values](int i) { return static_cast<double>(values[i] & 0xffff) / 65535.0; };
    colour = Rgb{channel(0), channel(1), channel(2)};
  }
  return colour;
}

struct ActivateData {
  std::string id;
  std::function<void(const std::string&)> handler;
};

void on_activate(GtkMenuItem*, ActivateData* d) {
  if (d->handler) d->handler(d->id);
}

}  // namespace

}  // namespace lexorin::shell

// The indicator, with one change: where no StatusNotifierItem host is there and it falls back to an
// XEmbed tray icon, which shows pixels only, the icon is the pixmap that suits the tray (light, dark,
// or outlined where the tray does not tell its colours) instead of the symbolic icon drawn in the
// theme's one colour, and the indicator's title is the icon's tooltip.
using LexorinTrayIndicator = AppIndicator;
using LexorinTrayIndicatorClass = AppIndicatorClass;
G_DEFINE_TYPE(LexorinTrayIndicator, lexorin_tray_indicator, APP_INDICATOR_TYPE)

// The library's fallback looks for the indicator's icon folder in the default icon theme's search
// path and appends it when missing; its search loop runs past the end of the path list whenever the
// folder is not in it. With the folder appended first, the loop finds it and stops inside the list.
static void put_in_icon_search_path(const char* folder) {
  if (folder == nullptr) return;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** raw = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &raw, &count);
  const lexorin::handles::GStrvPtr path(raw);
  const bool present = std::any_of(path.get(), path.get() + count,
                                   [folder](const gchar* p) { return g_strcmp0(p, folder) == 0; });
  if (!present) gtk_icon_theme_append_search_path(theme, folder);
}

// GtkStatusIcon is deprecated, and it is what an XEmbed tray is reached through.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
static GtkStatusIcon* lexorin_tray_indicator_fallback(AppIndicator* indicator) {
  put_in_icon_search_path(app_indicator_get_icon_theme_path(indicator));
  GtkStatusIcon* icon = APP_INDICATOR_CLASS(lexorin_tray_indicator_parent_class)->fallback(indicator);
  const char* title = app_indicator_get_title(indicator);
  if (icon != nullptr && title != nullptr) gtk_status_icon_set_tooltip_text(icon, title);
  const char* folder = app_indicator_get_icon_theme_path(indicator);
  std::string name = app_indicator_get_icon(indicator) != nullptr ? app_indicator_get_icon(indicator) : "";
  const std::string suffix = lexorin::shell::kSymbolicSuffix;
  if (icon == nullptr || folder == nullptr || !name.ends_with(suffix)) return icon;
  name.resize(name.size() - suffix.size());
  const auto pixmap =
      lexorin::shell::pixmap_for_tray(lexorin::shell::tray_foreground(gtk_status_icon_get_screen(icon)));
  const auto file = std::filesystem::path(folder) / (name + lexorin::shell::pixmap_suffix(pixmap));
  gtk_status_icon_set_from_file(icon, file.c_str());
  return icon;
}
G_GNUC_END_IGNORE_DEPRECATIONS

static void lexorin_tray_indicator_class_init(LexorinTrayIndicatorClass* klass) {
  klass->fallback = lexorin_tray_indicator_fallback;
}

static void lexorin_tray_indicator_init(LexorinTrayIndicator*) {}

namespace lexorin::shell {

struct TrayCore {
  GObjectPtr<AppIndicator> indicator;
  GObjectPtr<GtkWidget> menu;
};

TrayMenuItem::TrayMenuItem(std::string id, std::string text, std::shared_ptr<TrayCore> tray)
    : id_(std::move(id)), text_(std::move(text)), tray_(std::move(tray)) {}

std::expected<Image, std::string> Image::from_png(std::span<const std::uint8_t> bytes) {
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::unexpected(std::string("the PNG decoder is not available"));
  GError* raw = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &raw);
  GErrorPtr write_error(raw);
  raw = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
  GErrorPtr close_error(raw);
  if (!written) return std::unexpected(message_of(write_error.get(), "the image could not be decoded"));
  if (!closed) return std::unexpected(message_of(close_error.get(), "the image could not be decoded"));
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return std::unexpected(std::string("the image could not be decoded"));

  GObjectPtr<GdkPixbuf> rgba(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
  if (!rgba || gdk_pixbuf_get_bits_per_sample(rgba.get()) != 8 || gdk_pixbuf_get_n_channels(rgba.get()) != 4)
    return std::unexpected(std::string("the image is not 8-bit RGBA"));
  Image image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba.get()));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba.get()));
  const int stride = gdk_pixbuf_get_rowstride(rgba.get());
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba.get());
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (std::uint32_t row = 0; row < image.height; ++row)
    std::memcpy(image.rgba.data() + row * image.width * 4, pixels + static_cast<std::size_t>(row) * stride,
                image.width * 4);
  return image;
}

std::expected<std::vector<std::shared_ptr<TrayMenuItem>>, std::string> build_tray(TrayDefinition definition) {
  return call_on_main_thread([def = std::move(definition)]()
                                 -> std::expected<std::vector<std::shared_ptr<TrayMenuItem>>, std::string> {
    if (def.icon.rgba.size() != static_cast<std::size_t>(def.icon.width) * def.icon.height * 4 ||
        def.icon.width == 0)
      return std::unexpected(std::string("the tray icon has no pixels"));
    auto icon_folder = write_icons(def);
    if (!icon_folder) return std::unexpected(icon_folder.error());

    auto core = std::make_shared<TrayCore>();
    core->menu.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    std::vector<std::shared_ptr<TrayMenuItem>> items;
    for (const auto& entry : def.menu) {
      GtkWidget* widget = nullptr;
      if (entry.id.empty()) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        handles::connect_signal(widget, "activate", on_activate,
                                std::make_unique<ActivateData>(entry.id, def.on_menu_event));
        items.push_back(std::make_shared<TrayMenuItem>(entry.id, entry.text, core));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(core->menu.get()), widget);
    }
    gtk_widget_show_all(core->menu.get());

    const std::string symbolic = def.icon_name + kSymbolicSuffix;
    core->indicator.reset(APP_INDICATOR(
        g_object_new(lexorin_tray_indicator_get_type(), "id", def.id.c_str(), "category", "ApplicationStatus",
                     "icon-name", symbolic.c_str(), "icon-theme-path", icon_folder->c_str(), nullptr)));
    if (!core->indicator) return std::unexpected(std::string("the tray icon could not be created"));
    app_indicator_set_title(core->indicator.get(), def.tooltip.c_str());
    app_indicator_set_menu(core->indicator.get(), GTK_MENU(core->menu.get()));
    app_indicator_set_status(core->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
    return items;
  });
}

}  // namespace lexorin::shell
