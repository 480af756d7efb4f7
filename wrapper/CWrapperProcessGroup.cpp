#include "CWrapperProcessGroup.h"

#include "EffectType.h"
#include "Products.h"

#include <memory>

namespace {

// Selectors the host reads off every type; their meaning is the host's.
constexpr int32_t kGestaltSelectorA = 8;
constexpr int32_t kGestaltRealTime = 48;
constexpr int32_t kGestaltOffline = 2;
constexpr int32_t kGestaltGroup = 14;
constexpr int32_t kTypeQuery32Value = 6;

void FillAndAdd(CEffectGroup& group, std::unique_ptr<CEffectType> type, int32_t kindGestalt, int32_t stem,
                ProcessFactory factory)
{
    const ProductRow& product = BuildProduct();
    type->DefineTypeNames(product.name);
    type->AddGestalt(kGestaltSelectorA);
    type->AddGestalt(kindGestalt);
    if (product.sideChain)
        type->AddGestalt(kGestaltSideChain);
    type->SetGestalt32(kTypeQuery32Value);
    type->DefineStemFormats(stem, stem, 0);
    type->SetProcessFactory(factory, 0);
    group.AddEffectType(type.release());
}

} // namespace

CEffectGroup* CreateProcessGroup()
{
    return new CWrapperProcessGroup;
}

CWrapperProcessGroup::CWrapperProcessGroup()
{
    SetGroupName(BuildProduct().name, 1);
    SetManufacturerName(kManufacturerNames, kManufacturerCode);
    AddGestalt(kGestaltGroup);
}

void CWrapperProcessGroup::CreateEffectTypes()
{
    const ProductRow& product = BuildProduct();
    FillAndAdd(*this,
               std::make_unique<CEffectTypeRTAS>(product.monoTypeCode, product.productCode, product.typeVersion),
               kGestaltRealTime, kStemMono, CreateWrapperRTASProcess);
    FillAndAdd(*this,
               std::make_unique<CEffectTypeRTAS>(product.stereoTypeCode, product.productCode, product.typeVersion),
               kGestaltRealTime, kStemStereo, CreateWrapperRTASProcess);
    FillAndAdd(*this,
               std::make_unique<CEffectTypeAS>(product.audioSuiteTypeCode, product.productCode, product.typeVersion),
               kGestaltOffline, kStemMono, CreateWrapperASPProcess);
}
