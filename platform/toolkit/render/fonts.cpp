#include "platform/toolkit/render/fonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <future>
#include <map>
#include <mutex>
#include <system_error>

namespace tk::render {
namespace {

std::mutex g_fontMutex;  // guards the two below
std::map<std::string, bool> g_installed;
Font g_default{"serif", 12, 0};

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
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family;
}

PangoFontDescription* Describe(const Font& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.family.c_str());
  pango_font_description_set_absolute_size(desc, static_cast<double>(font.size) * PANGO_SCALE);
  pango_font_description_set_weight(desc,
                                    (font.style & 1) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc,
                                   (font.style & 2) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

// The default family being chosen, while it is.
std::shared_future<void> g_choice;

void WaitForDefaultFont() {
  std::shared_future<void> choice;
  {
    std::lock_guard<std::mutex> lock(g_fontMutex);
    choice = g_choice;
  }
  if (choice.valid()) choice.wait();
}

void ChooseDefaultFamily() {
  // 宋体, the family the program asks for by default, in UTF-8.
  const std::string song = "\xE5\xAE\x8B\xE4\xBD\x93";
  std::string family = song;
  if (!Installed(song)) {
    family = Installed("AR PL UMing CN") ? "AR PL UMing CN" : MatchedFamily("serif:lang=zh-cn");
    if (family.empty()) family = "serif";
  }
  std::lock_guard<std::mutex> lock(g_fontMutex);
  g_default = Font{family, 12, 0};
}

}  // namespace

void ChooseDefaultFont() {
  // Matching fonts first reads fontconfig's configuration and caches, which takes about as long
  // as opening the display: it runs beside that, and the first label waits for it.
  try {
    auto choice = std::async(std::launch::async, ChooseDefaultFamily).share();
    std::lock_guard<std::mutex> lock(g_fontMutex);
    g_choice = std::move(choice);
  } catch (const std::system_error&) {
    ChooseDefaultFamily();  // no thread to be had: choose it here
  }
}

const Font& DefaultFont() {
  WaitForDefaultFont();
  std::lock_guard<std::mutex> lock(g_fontMutex);
  return g_default;
}

std::string ResolveFamily(const std::string& utf8Name) {
  WaitForDefaultFont();
  if (!utf8Name.empty() && Installed(utf8Name)) return utf8Name;
  return DefaultFont().family;
}

void ApplyFont(PangoLayout* layout, const Font& font) {
  PangoFontDescription* desc = Describe(font);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.style & 4)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.style & 8) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
}

}  // namespace tk::render
