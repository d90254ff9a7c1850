#include "BlockLength.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <cstring>

namespace emra::lv2
{
namespace
{
int64_t optionValue(const LV2_Options_Option& option, LV2_URID atomInt, LV2_URID atomLong)
{
    if (option.value == nullptr || (option.type != atomInt && option.type != atomLong))
        return 0;
    if (option.size == sizeof(int32_t))
    {
        int32_t v;
        std::memcpy(&v, option.value, sizeof v);
        return v;
    }
    if (option.size == sizeof(int64_t))
    {
        int64_t v;
        std::memcpy(&v, option.value, sizeof v);
        return v;
    }
    return 0;
}
} // namespace

int64_t hostBlockLength(const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    const LV2_Options_Option* options = nullptr;
    for (auto f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_OPTIONS__options) == 0)
            options = static_cast<const LV2_Options_Option*>((*f)->data);
    if (options == nullptr)
        return 0;

    const auto urid = [&map](const char* uri) { return map.map(map.handle, uri); };
    const LV2_URID atomInt = urid(LV2_ATOM__Int), atomLong = urid(LV2_ATOM__Long);
    int64_t maximum = 0, nominal = 0;
    for (auto o = options; o->key != 0 || o->value != nullptr; ++o)
    {
        if (o->key == urid(LV2_BUF_SIZE__maxBlockLength))
            maximum = optionValue(*o, atomInt, atomLong);
        else if (o->key == urid(LV2_BUF_SIZE__nominalBlockLength))
            nominal = optionValue(*o, atomInt, atomLong);
    }
    return maximum > 0 ? maximum : (nominal > 0 ? nominal : 0);
}
} // namespace emra::lv2
