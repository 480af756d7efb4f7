// Reference counting shared by views, bitmaps, fonts and draw contexts: an
// object is born with one reference, and the last forget() deletes it.
#pragma once

#include <cstdint>
#include <cstring>

namespace VSTGUI {

class CBaseObject
{
public:
    CBaseObject() = default;
    CBaseObject(const CBaseObject&) : nbReference(1) {}
    // Assignment copies contents, never the count of the object assigned to.
    CBaseObject& operator=(const CBaseObject&) { return *this; }
    virtual ~CBaseObject() = default;

    virtual void remember() { ++nbReference; }
    virtual void forget()
    {
        if (--nbReference == 0)
            delete this;
    }
    int32_t getNbReference() const { return nbReference; }

    virtual bool isTypeOf(const char* name) const { return std::strcmp(name, "CBaseObject") == 0; }
    virtual CBaseObject* newCopy() const { return nullptr; }

private:
    int32_t nbReference = 1;
};

// The type test of a class: its own name, then its base's answers.
#define VSTGUI_TYPE_TEST(own, base)                                                                    \
    bool isTypeOf(const char* name) const override                                                     \
    {                                                                                                  \
        return std::strcmp(name, #own) == 0 || base::isTypeOf(name);                                   \
    }

} // namespace VSTGUI
