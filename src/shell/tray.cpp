/*
 * Decodes PNG bytes into packed RGBA pixels and builds a tray icon with a menu from such pixels.
 * build_tray() does its work on the main thread: it checks the pixel count, saves the picture as a
 * PNG file, builds the GTK menu, and hands the file's path and the menu to the indicator. The
 * indicator and the menu are held by a TrayCore that the returned item handles share. GLib objects
 * and errors sit in owning pointers, so the early error returns release them.
 */
#include "shell/tray.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "shell/app.hpp"

namespace lexorin::shell {

namespace {

struct GObjectDeleter {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

std::string message_of(GError* error, const char* fallback) {
  return error && error->message ? std::string(error->message) : std::string(fallback);
}

// The indicator names its icon by file: the pixels go to a file of this
// session's runtime folder, replaced atomically so a host never reads half of it.
std::expected<std::string, std::string> write_icon_file(const std::string& id, const Image& icon) {
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                              static_cast<int>(icon.height)));
  if (!pixbuf) return std::unexpected(std::string("cannot allocate the tray icon"));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  // Copied row by row because the pixbuf chooses its own stride, while the source is packed at
  // four bytes a pixel. In a 22-pixel-wide icon a row takes 88 bytes and row 3 starts at byte 264.
  for (std::uint32_t row = 0; row < icon.height; ++row)
    std::memcpy(pixels + static_cast<std::size_t>(row) * stride, icon.rgba.data() + row * icon.width * 4,
                icon.width * 4);

  const std::filesystem::path dir = std::filesystem::path(g_get_user_runtime_dir()) / id;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected("cannot create " + dir.string() + ": " + ec.message());
  const auto file = dir / "tray-icon.png";
  // The process id keeps two processes from writing the same temporary file, and sharing the
  // folder with the target lets the rename replace it in one step.
  const auto temporary = dir / ("tray-icon.png." + std::to_string(::getpid()));
  GError* raw = nullptr;
  if (!gdk_pixbuf_save(pixbuf.get(), temporary.c_str(), "png", &raw, nullptr)) {
    GErrorPtr error(raw);
    // The text is copied out of `raw` before `error` goes out of scope and frees it.
    return std::unexpected(message_of(raw, "cannot write the tray icon"));
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return std::unexpected("cannot write " + file.string());
  }
  return file.string();
}

// Each menu item gets its own heap copy of its id and the handler, because the definition is gone
// once build_tray() has returned. The signal connection owns the copy.
struct ActivateData {
  std::string id;
  std::function<void(const std::string&)> handler;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<ActivateData*>(data);
  if (d->handler) d->handler(d->id);
}

}  // namespace

// Holds one reference to each object and drops both when the last handle sharing it is destroyed.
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
  // A loader has to be closed before its last reference goes, even after a failed write. In that
  // case no error slot is passed, and the write's error is the one reported.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
  GErrorPtr close_error(raw);
  if (!written) return std::unexpected(message_of(write_error.get(), "the image could not be decoded"));
  if (!closed) return std::unexpected(message_of(close_error.get(), "the image could not be decoded"));
  // Borrowed from the loader, so it must not be unreferenced here; the copy made next is a new
  // object and is owned.
  GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!decoded) return std::unexpected(std::string("the image could not be decoded"));

  // FALSE means that no colour is turned transparent: an image without alpha comes out fully
  // opaque, and existing alpha is kept.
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
  // From another thread this blocks until the main loop has run the lambda, so the caller must not
  // hold a lock that the main thread needs in the meantime.
  return call_on_main_thread([def = std::move(definition)]()
                                 -> std::expected<std::vector<std::shared_ptr<TrayMenuItem>>, std::string> {
    // write_icon_file() copies width * height * 4 bytes without checking, so the buffer has to
    // match exactly: a 22 by 22 icon needs 1936 bytes.
    if (def.icon.rgba.size() != static_cast<std::size_t>(def.icon.width) * def.icon.height * 4 ||
        def.icon.width == 0)
      return std::unexpected(std::string("the tray icon has no pixels"));
    auto icon_file = write_icon_file(def.id, def.icon);
    if (!icon_file) return std::unexpected(icon_file.error());

    auto core = std::make_shared<TrayCore>();
    // A new widget starts with a floating reference; sinking it gives this pointer a reference of
    // its own to drop later.
    core->menu.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
    std::vector<std::shared_ptr<TrayMenuItem>> items;
    for (const auto& entry : def.menu) {
      GtkWidget* widget = nullptr;
      if (entry.id.empty()) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_label(entry.text.c_str());
        // The small lambda is the closure's destroy notification, which frees the ActivateData
        // when the handler is disconnected, as happens when the item is destroyed.
        g_signal_connect_data(
            widget, "activate", G_CALLBACK(on_activate), new ActivateData{entry.id, def.on_menu_event},
            [](gpointer data, GClosure*) { delete static_cast<ActivateData*>(data); }, GConnectFlags(0));
        items.push_back(std::make_shared<TrayMenuItem>(entry.id, entry.text, core));
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(core->menu.get()), widget);
    }
    // GTK 3 widgets start hidden, so the items are shown here before the menu goes to the
    // indicator.
    gtk_widget_show_all(core->menu.get());

    core->indicator.reset(
        app_indicator_new(def.id.c_str(), icon_file->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
    if (!core->indicator) return std::unexpected(std::string("the tray icon could not be created"));
    app_indicator_set_title(core->indicator.get(), def.tooltip.c_str());
    app_indicator_set_menu(core->indicator.get(), GTK_MENU(core->menu.get()));
    // An indicator starts out passive, so it is made active last, once its title and menu are set.
    app_indicator_set_status(core->indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
    return items;
  });
}

}  // namespace lexorin::shell
