// Compiled, never run. Built as it is, the look-ups of known tags below must
// compile and give the bitmaps the editor loads for them. Built with
// QEB_UNKNOWN_LOOKUP naming a look-up of a tag that its table does not hold,
// it must fail to compile at that look-up.
#include <EditorLayout.h>

static_assert(layout::knob(kShapeParam).bitmap == 13181);
static_assert(layout::knob(kSaturationParam).at.x == 191 && layout::knob(kSaturationParam).at.y == 143);
static_assert(layout::button(kPrePostParam).bitmap == 13132);
static_assert(layout::button(kOutSaturationParam).bitmap == 13186);
static_assert(layout::barControl(kPresetRockerTag).bitmap == 19997);
static_assert(layout::barControl(kStoreBTag).bitmap == 19996);
static_assert(layout::barControl(kDefaultPresetTag).place.right == 148);

#ifdef QEB_UNKNOWN_LOOKUP
constexpr int32_t kUnknownBitmap = QEB_UNKNOWN_LOOKUP.bitmap;
#endif
