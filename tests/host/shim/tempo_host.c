/* Runs the bundle's plug-in for 2 s of a 220 Hz tone with its LFO synced to the beat and
   prints a checksum of the output, the tempo given as the host gives it: a time:Position
   on the control port. Usage: tempo_host LIBEMRA.so BUNDLE-DIR MODE, where MODE is
   "none" (no position), "once:BPM" (one position, in the first block) or "every:BPM" (one
   in every block). */

#define _POSIX_C_SOURCE 200809L

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/time/time.h>

#include <dlfcn.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "urid_map.h"

enum { block = 256, rate = 48000, firstParameter = 6, numParameters = 38 };

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    const LV2_Descriptor* (*descriptor)(uint32_t) =
        library ? (const LV2_Descriptor* (*)(uint32_t)) dlsym(library, "lv2_descriptor") : NULL;
    const LV2_Descriptor* d = descriptor ? descriptor(0) : NULL;
    if (d == NULL)
        return 2;
    const LV2_Feature* features[] = { shim_map_feature(), NULL };
    LV2_Handle h = d->instantiate(d, rate, argv[2], features);
    if (h == NULL)
        return 2;

    const char* mode = argv[3];
    const int every = strncmp(mode, "every:", 6) == 0, once = strncmp(mode, "once:", 5) == 0;
    const float bpm = (every || once) ? strtof(strchr(mode, ':') + 1, NULL) : 0.0f;

    static float in[2][block], out[2][block], controls[numParameters];
    static uint8_t atoms[4096];
    /* Defaults from the description's order would do; the values that matter: the internal
       LFO at full depth, synced to one beat (sync = 4), all wet. */
    for (int i = 0; i < numParameters; ++i)
        controls[i] = NAN; /* unset: left as the plug-in's own default */
    d->connect_port(h, 0, in[0]);
    d->connect_port(h, 1, in[1]);
    d->connect_port(h, 2, NULL);
    d->connect_port(h, 3, out[0]);
    d->connect_port(h, 4, out[1]);
    d->connect_port(h, 5, atoms);
    const struct { int index; float value; } settings[] = { { 11, 1 }, { 7, 1 }, { 8, 1 }, { 30, 4 } };
    for (size_t s = 0; s < sizeof settings / sizeof settings[0]; ++s)
    {
        controls[settings[s].index] = settings[s].value;
        d->connect_port(h, firstParameter + (uint32_t) settings[s].index, &controls[settings[s].index]);
    }
    if (d->activate)
        d->activate(h);

    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, shim_urid_map());
    double sum = 0.0;
    long frame = 0;
    for (int b = 0; b < 2 * rate / block; ++b)
    {
        for (int i = 0; i < block; ++i, ++frame)
            in[0][i] = in[1][i] = 0.3f * (float) sin(6.283185307179586 * 220.0 * (double) frame / rate);
        lv2_atom_forge_set_buffer(&forge, atoms, sizeof atoms);
        LV2_Atom_Forge_Frame sequence, object;
        lv2_atom_forge_sequence_head(&forge, &sequence, 0);
        if (every || (once && b == 0))
        {
            lv2_atom_forge_frame_time(&forge, 0);
            lv2_atom_forge_object(&forge, &object, 0, shim_map_uri(NULL, LV2_TIME__Position));
            lv2_atom_forge_key(&forge, shim_map_uri(NULL, LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(&forge, bpm);
            lv2_atom_forge_pop(&forge, &object);
        }
        lv2_atom_forge_pop(&forge, &sequence);
        d->run(h, block);
        for (int i = 0; i < block; ++i)
            sum += (double) out[0][i] * (double) (i + 1) + (double) out[1][i];
    }
    d->cleanup(h);
    printf("%.17g\n", sum);
    return 0;
}
