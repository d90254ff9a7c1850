/* The URID map the small C hosts give the plug-in, as a host's own map behaves: every new URI
   gets the next number from 1, the same URI always the same number, and 0 (no URID) once
   the table is full. Include it once, in the host's only source file. */

#ifndef EMRA_SHIM_URID_MAP_H
#define EMRA_SHIM_URID_MAP_H

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <stdlib.h>
#include <string.h>

enum
{
    shim_max_uris = 512
};

static inline LV2_URID shim_map_uri(LV2_URID_Map_Handle handle, const char* uri)
{
    static char* uris[shim_max_uris];
    static unsigned count;
    (void) handle;
    for (unsigned i = 0; i < count; ++i)
        if (strcmp(uris[i], uri) == 0)
            return i + 1;
    if (count == shim_max_uris)
        return 0;
    uris[count] = strdup(uri);
    return uris[count] != NULL ? ++count : 0;
}

static inline LV2_URID_Map* shim_urid_map(void)
{
    static LV2_URID_Map map = { NULL, shim_map_uri };
    return &map;
}

/* The urid:map feature, for the plug-in's and the UI's feature lists. */
static inline const LV2_Feature* shim_map_feature(void)
{
    static LV2_Feature feature = { LV2_URID__map, NULL };
    feature.data = shim_urid_map();
    return &feature;
}

#endif
