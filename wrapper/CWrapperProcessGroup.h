// The wrapper's process group: names the build's product and maker and
// registers the mono and stereo real-time types and the offline type.
#pragma once

#include "EffectGroup.h"

class CWrapperProcessGroup : public CEffectGroup
{
public:
    CWrapperProcessGroup();

protected:
    void CreateEffectTypes() override;
};

// The two process factories the effect types carry.
CEffectProcess* CreateWrapperRTASProcess();
CEffectProcess* CreateWrapperASPProcess();
