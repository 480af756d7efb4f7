#include "CFontDesc.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <utility>

namespace VSTGUI {
namespace {

// Faces are looked up once per name and style; hosts may open editors from
// more than one thread, hence the lock.
std::mutex faceLock;
std::map<std::pair<std::string, int32_t>, cairo_font_face_t*>& faceCache()
{
    static auto* cache = new std::map<std::pair<std::string, int32_t>, cairo_font_face_t*>;
    return *cache;
}

cairo_font_face_t* matchFace(const std::string& family, int32_t style)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (style & kBoldFace) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (style & kItalicFace) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        return nullptr;
    }
    return face;
}

CFontDesc* permanentFont(double size)
{
    auto* font = new CFontDesc("Helvetica", size, kNormalFace);
    font->remember(); // never reaches zero, whatever its users forget
    return font;
}

} // namespace

CFontDesc::CFontDesc(const char* fontName, double fontSize, int32_t fontStyle)
    : name(fontName ? fontName : "Helvetica"), size(fontSize), style(fontStyle)
{
}

cairo_font_face_t* CFontDesc::getFontFace() const
{
    std::lock_guard<std::mutex> guard(faceLock);
    auto key = std::make_pair(name, style & (kBoldFace | kItalicFace));
    auto& cache = faceCache();
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    cairo_font_face_t* face = matchFace(name, style);
    cache.emplace(key, face);
    return face;
}

const CFontRef kNormalFont = permanentFont(12);
const CFontRef kNormalFontVerySmall = permanentFont(9);

} // namespace VSTGUI

// fontconfig keeps pieces of its parsed configuration for the life of the
// process without a pointer LeakSanitizer can see; they are not ours to free.
// Weak, so that a program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
