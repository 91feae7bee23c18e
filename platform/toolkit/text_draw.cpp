/*
 * Picks font families through fontconfig, then lays out and paints text with Pango on cairo, for
 * elements in the window and for tooltip images. ChooseDefaultFont starts a thread that settles
 * the default family, and code needing that family goes through WaitForDefaultFont, so the first
 * text may block until the choice is stored. One mutex covers the lookups, the default and the
 * future, and is not held during a fontconfig match or a wait. DrawText keeps its Pango layout in
 * the node between paints, while RenderTooltip builds everything afresh and returns plain pixels.
 */
#include "platform/toolkit/draw.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <future>
#include <mutex>
#include <system_error>

namespace tk::detail {
namespace {

// g_choice is read and set under it as well. It is not recursive, so a holder must not call
// Installed or DefaultFont.
std::mutex g_fontMutex;  // guards the two below
// Answers, false ones included, stay for the whole run: a font added after its name was looked up
// goes unnoticed.
std::map<std::string, bool> g_installed;
LabelFont g_default{"serif", {}, 12, 0};

// A family is installed when fontconfig's best match for it carries the very name (localised
// names count): fontconfig always answers with something, so the match alone proves nothing.
bool Installed(const std::string& family) {
  {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    auto it = g_installed.find(family);
    if (it != g_installed.end()) return it->second;
  }
  bool found = false;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // The lock was free during the match, so two threads may look up one family at once; each then
  // stores its answer.
  std::lock_guard<std::mutex> lock(g_fontMutex);
  g_installed[family] = found;
  return found;
}

// The first family of fontconfig's match for a pattern such as "serif:lang=zh-cn".
std::string MatchedFamily(const char* patternText) {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternText));
  if (!pattern) return family;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
      family = reinterpret_cast<const char*>(name);
    // The name belongs to the match, so it is copied into family before this frees it.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

// The style is a set of bits: 1 bold and 2 italic here, 4 underline and 8 strikethrough in
// ApplyFont, so 5 is bold and underlined. The absolute size counts pixels, not points. The caller
// frees the result.
PangoFontDescription* Describe(const LabelFont& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.family.c_str());
  pango_font_description_set_absolute_size(desc, static_cast<double>(font.size) * PANGO_SCALE);
  pango_font_description_set_weight(desc, (font.style & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, (font.style & 2) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

void ApplyFont(PangoLayout* layout, const LabelFont& font) {
  PangoFontDescription* desc = Describe(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.style & 4) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.style & 8) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

// The default family being chosen, while it is.
std::shared_future<void> g_choice;

// The future is copied under the lock but waited for outside it, because the choosing thread needs
// the same mutex to finish. With no choice started, this returns at once.
void WaitForDefaultFont() {
  std::shared_future<void> choice;
  {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    choice = g_choice;
  }
  if (choice.valid()) choice.wait();
}

// Must not call DefaultFont or ResolveFamily, which would wait for this very run.
void ChooseDefaultFamily() {
  // 宋体, the family the program asks for by default, in UTF-8.
  const std::string song = "\xE5\xAE\x8B\xE4\xBD\x93";
  std::string family = song;
  if (!Installed(song)) {
    family = Installed("AR PL UMing CN") ? "AR PL UMing CN" : MatchedFamily("serif:lang=zh-cn");
    if (family.empty()) family = "serif";
  }
  std::lock_guard<std::mutex> lock(g_fontMutex);
  g_default = LabelFont{family, {}, 12, 0};
}

}  // namespace

void ChooseDefaultFont() {
  // Matching fonts first reads fontconfig's configuration and caches, which takes about as long
  // as opening the display: it runs beside that, and the first label waits for it.
  try {
    auto choice = std::async(std::launch::async, ChooseDefaultFamily).share();
    std::lock_guard<std::mutex> lock(g_fontMutex);
    // Keeping the future also keeps this function from blocking: the last handle to a std::async
    // task waits for it when destroyed.
    g_choice = std::move(choice);
  } catch (const std::system_error&) {
    ChooseDefaultFamily();  // no thread to be had: choose it here
  }
}

const LabelFont& DefaultFont() {
  WaitForDefaultFont();
  std::lock_guard<std::mutex> lock(g_fontMutex);
  return g_default;
}

std::string ResolveFamily(const std::string& utf8Name) {
  WaitForDefaultFont();
  if (!utf8Name.empty() && Installed(utf8Name)) return utf8Name;
  return DefaultFont().family;
}

void DrawText(cairo_t* cr, Node& node) {
  if (node.text.empty() || node.width <= 4 || node.height <= 4) return;
  // Text and font are read only while there is no layout, so a change to either shows only once
  // the layout is cleared. Position, size, colour and alignment are read at each paint.
  if (!node.layout) {
    if (node.font.family.empty()) {
      node.font.family = node.font.asked.empty() ? DefaultFont().family
                                                 : ResolveFamily(rt::GbkToUtf8(node.font.asked));
    }
    node.layout = pango_cairo_create_layout(cr);
    const std::string utf8 = rt::GbkToUtf8(node.text);
    pango_layout_set_text(node.layout, utf8.c_str(), static_cast<int>(utf8.size()));
    pango_layout_set_single_paragraph_mode(node.layout, TRUE);
    ApplyFont(node.layout, node.font);
  } else {
    pango_cairo_update_layout(cr, node.layout);
  }
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(node.layout, &ink, &logical);
  // One line, inset 2 pixels from each edge and centred vertically.
  const int innerW = node.width - 4, innerH = node.height - 4;
  // With innerW 96 and text 40 wide, centring gives 28 and right alignment 56. Text 120 wide gives
  // -12 when centred, so the clip cuts both ends equally.
  int dx = 0;
  if (node.alignment == 1) dx = (innerW - logical.width) / 2;
  if (node.alignment == 2) dx = innerW - logical.width;
  const int dy = (innerH - logical.height) / 2;
  cairo_save(cr);
  cairo_rectangle(cr, node.x + 2, node.y + 2, innerW, innerH);
  cairo_clip(cr);
  SetArgb(cr, node.colour);
  cairo_move_to(cr, node.x + 2 + dx - logical.x, node.y + 2 + dy - logical.y);
  pango_cairo_show_layout(cr, node.layout);
  cairo_restore(cr);
}

TooltipImage RenderTooltip(const std::string& utf8Text) {
  TooltipImage image;
  cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(probe);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_text(layout, utf8Text.c_str(), static_cast<int>(utf8Text.size()));
  ApplyFont(layout, DefaultFont());
  constexpr int kPad = 4, kMaxWidth = 1024;
  // Lines wrap at 1016 pixels, which leaves room for the padding within 1024.
  pango_layout_set_width(layout, (kMaxWidth - 2 * kPad) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  cairo_destroy(cr);
  cairo_surface_destroy(probe);
  image.width = std::min(kMaxWidth, logical.width + 2 * kPad);
  image.height = logical.height + 2 * kPad;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1.0, 1.0, 0.88);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.46, 0.46, 0.46);
  cairo_set_line_width(cr, 1);
  // Half-pixel offsets centre the 1-pixel line on whole pixels, so the border stays sharp.
  cairo_rectangle(cr, 0.5, 0.5, image.width - 1, image.height - 1);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  // The layout was made for the probe's context and must be matched to this one before it is
  // shown.
  pango_cairo_update_layout(cr, layout);
  cairo_move_to(cr, kPad - logical.x, kPad - logical.y);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are copied singly because cairo sets the stride, while image.pixels is packed: at width
  // 208, row 3 starts at element 624.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width], data + y * stride,
                static_cast<std::size_t>(image.width) * 4);
  cairo_surface_destroy(surface);
  g_object_unref(layout);
  return image;
}

}  // namespace tk::detail
