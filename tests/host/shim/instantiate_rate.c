/* Instantiates the plug-in of the bundle's libEMRA.so at one sample rate, as a host's
   instantiate() call does, and says whether it ran: "instantiated" (exit 0) or "refused"
   (exit 1). Usage: instantiate_rate LIBEMRA.so BUNDLE-DIR RATE */

#define _POSIX_C_SOURCE 200809L

#include <lv2/core/lv2.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "urid_map.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL)
    {
        fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    const LV2_Descriptor* (*descriptor)(uint32_t) = (const LV2_Descriptor* (*)(uint32_t)) dlsym(library, "lv2_descriptor");
    const LV2_Descriptor* d = descriptor != NULL ? descriptor(0) : NULL;
    if (d == NULL)
        return 2;
    const LV2_Feature* features[] = { shim_map_feature(), NULL };
    LV2_Handle instance = d->instantiate(d, strtod(argv[3], NULL), argv[2], features);
    if (instance == NULL)
    {
        puts("refused");
        return 1;
    }
    d->cleanup(instance);
    puts("instantiated");
    return 0;
}
