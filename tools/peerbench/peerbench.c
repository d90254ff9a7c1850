/* peerbench: times one LV2 plug-in on a WAV file, the way a host runs it.

   The whole file goes through the plug-in in fixed blocks, REPS times, each time in
   fresh instances; only the run() calls are timed, in thread CPU time, and the median
   repetition is reported. Each port has a buffer as long as the file, and a block's
   slice of it is connected before the block's run(), as hosts that hand a plug-in offsets
   into their own buffers do, so nothing is copied between runs. The clock is read once
   per group of blocks of at least 4096 samples: reading the thread's CPU time is a system
   call that costs about a microsecond on some machines, as much as a whole run of a small
   block, and timed alone per block it would swamp what small blocks cost. A mono plug-in
   on a stereo file runs as two instances (dual mono). Side-chain inputs (marked
   lv2:isSideChain, or optional and outside the main input group, such as EMRA's "CV In")
   are fed silence, as from a host with nothing routed to them, and are not counted as
   channels: the figure is per main channel.

   usage: peerbench -i IN.wav [-b BLOCK] [-r REPS] [-z] [-c SYMBOL=VALUE]... [-p ID=VALUE]... URI
     -z  flush denormals to zero (FTZ/DAZ), as hosts do on their audio thread
     -c  sets a control port by symbol
     -p  sends a patch:Set of a parameter property before the first block (plug-ins whose
         parameters are patch:writable properties, as JUCE 8 makes them): ID is the part of
         the property URI after the plug-in URI and a colon, or a whole URI */

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

/* The limit holds for -c and -p separately. One setting more fails the test in main's option chain
   and ends in the bad-option error. */
#define MAX_SETTINGS 64
/* Bounds the arrays indexed by port number as well as those indexed by audio port. main rejects a
   plug-in that exceeds it before open_instance runs. */
#define MAX_PORTS 64
/* Size in bytes of a whole atom buffer, its 8-byte LV2_Atom header included. */
#define ATOM_CAPACITY 8192

/* ---- URID map: a plain growing table ---- */

static char** uris;
/* Also the last URID given out: uris[i] belongs to URID i + 1, so 0, which LV2 reserves for no
   URID, is never returned. */
static uint32_t numUris;

/* Looks the URI up by linear search and appends it when it is new, so the same string gets the
   same number for the whole run. The handle is ignored, which is why this file's own calls can
   pass NULL. The string is copied, so fill_atoms can reuse its local buffer afterwards. */
static LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri)
{
    (void) handle;
    for (uint32_t i = 0; i < numUris; ++i)
        if (strcmp(uris[i], uri) == 0)
            return i + 1;
    /* Only the array of pointers may move here. The strings stay in place, so a pointer handed out
       earlier by unmap_uri stays valid. */
    uris = realloc(uris, (numUris + 1) * sizeof(char*));
    uris[numUris] = strdup(uri);
    return ++numUris;
}

static const char* unmap_uri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    (void) handle;
    return urid >= 1 && urid <= numUris ? uris[urid - 1] : NULL;
}

/* The clock counts CPU time of the calling thread only: time spent preempted is left out, and so
   is work a plug-in does on threads of its own. Only the difference of two readings means
   anything. */
static double thread_seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

static int compare_doubles(const void* a, const void* b)
{
    const double x = *(const double*) a, y = *(const double*) b;
    /* Yields -1, 0 or 1. Returning the difference as an int would cut 0.3 - 0.1 to 0 and make
       unequal times look equal. */
    return (x > y) - (x < y);
}

typedef struct
{
    char key[256];
    float value;
} Setting;

/* Splits at the last '=', so a property URI that contains one stays whole: "gain=-6.5" gives the
   key "gain" and the value -6.5. Returns 0 when the '=', the key or the number is missing, or when
   the key is too long. */
static int parse_setting(const char* text, Setting* s)
{
    const char* eq = strrchr(text, '=');
    /* The >= leaves room for the terminating zero, so a key has at most 255 characters. */
    if (eq == NULL || eq == text || eq - text >= (long) sizeof s->key)
        return 0;
    memcpy(s->key, text, (size_t) (eq - text));
    s->key[eq - text] = 0;
    char* end = NULL;
    s->value = strtof(eq + 1, &end);
    /* The first test fails when no number was read, the second when text follows it, as in "3dB". */
    return end != eq + 1 && *end == 0;
}

static void usage(void)
{
    puts("usage: peerbench -i IN.wav [-b BLOCK] [-r REPS] [-z] [-c SYMBOL=VALUE]... [-p ID=VALUE]... URI\n"
         "  -b BLOCK        block size (default 512)\n"
         "  -r REPS         repetitions over the whole file, the median is reported (default 5)\n"
         "  -z              flush denormals to zero, as hosts do on their audio thread\n"
         "  -c SYMBOL=VALUE set a control port\n"
         "  -p ID=VALUE     set a parameter property (URI:ID, or a whole property URI) before the first block\n"
         "Prints one line: the plug-in, its main inputs x outputs, instances, the median CPU time and\n"
         "ns/smp/ch=, nanoseconds per sample per main channel (side-chain inputs get silence and do not count).");
}

/* ---- one instance and its buffers ---- */

typedef struct
{
    LilvInstance* instance;
    float* audioIn[MAX_PORTS]; /* every audio input, side-chains included: the whole file */
    float* audioOut[MAX_PORTS];
    uint32_t audioInPort[MAX_PORTS], audioOutPort[MAX_PORTS];
    float controls[MAX_PORTS];
    LV2_Atom_Sequence* atomIn;    /* the first block's sequence */
    LV2_Atom_Sequence* atomEmpty; /* every later block's */
    LV2_Atom_Sequence* atomOut;
    uint32_t atomInPort;
} Instance;

typedef struct
{
    LilvWorld* world;
    /* Belongs to world, so it is valid only until the world is freed. */
    const LilvPlugin* plugin;
    uint32_t numPorts;
    /* numIn counts side-chains too, numMain only the other audio inputs. */
    int numIn, numOut, numMain;
    /* Uses the same index as Instance.audioIn, since scan_ports and open_instance both walk the
       ports in ascending order. */
    int sideChain[MAX_PORTS]; /* per audio input */
} Plugin;

static int is_a(const Plugin* p, const LilvPort* port, const char* classUri)
{
    LilvNode* n = lilv_new_uri(p->world, classUri);
    const int result = lilv_port_is_a(p->plugin, port, n);
    lilv_node_free(n);
    return result;
}

static int has_property(const Plugin* p, const LilvPort* port, const char* propertyUri)
{
    LilvNode* n = lilv_new_uri(p->world, propertyUri);
    const int result = lilv_port_has_property(p->plugin, port, n);
    lilv_node_free(n);
    return result;
}

/* A side-chain: an input marked lv2:isSideChain, or an optional one outside the main input
   group (the plug-in's pg:mainInput, else the first audio input's group). An optional input
   in the main group, such as the right input of a stereo plug-in that also runs mono, is a
   main channel. */
static void scan_ports(Plugin* p)
{
    LilvNode* groupUri = lilv_new_uri(p->world, LV2_PORT_GROUPS__group);
    LilvNode* mainInputUri = lilv_new_uri(p->world, LV2_PORT_GROUPS__mainInput);
    LilvNodes* mainInputs = lilv_plugin_get_value(p->plugin, mainInputUri);
    /* Copied so that mainGroup is owned here whichever way it was found. The group taken from a
       port below would otherwise die with that port's node list. */
    LilvNode* mainGroup = mainInputs ? lilv_node_duplicate(lilv_nodes_get_first(mainInputs)) : NULL;
    /* Kept apart from mainGroup because NULL there has two meanings: not settled yet, or settled
       as having no group. */
    int mainGroupKnown = mainGroup != NULL;
    p->numPorts = lilv_plugin_get_num_ports(p->plugin);
    for (uint32_t i = 0; i < p->numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(p->plugin, i);
        if (! is_a(p, port, LV2_CORE__AudioPort))
            continue;
        if (! is_a(p, port, LV2_CORE__InputPort))
        {
            ++p->numOut;
            continue;
        }
        LilvNodes* groups = lilv_port_get_value(p->plugin, port, groupUri);
        const LilvNode* group = groups ? lilv_nodes_get_first(groups) : NULL;
        /* Without a pg:mainInput the first audio input decides, even if it has no group; ungrouped
           inputs then count as the main ones. */
        if (! mainGroupKnown)
        {
            mainGroup = group ? lilv_node_duplicate(group) : NULL;
            mainGroupKnown = 1;
        }
        /* Two missing groups count as equal, and one missing group as different. The || stops
           there, so lilv_node_equals only sees two real nodes. With left and right in one group
           and an ungrouped third input, the third is outside, and it becomes a side-chain if it is
           optional. */
        const int outsideMain =
            (group == NULL) != (mainGroup == NULL) || (group != NULL && ! lilv_node_equals(group, mainGroup));
        const int side = has_property(p, port, LV2_CORE_PREFIX "isSideChain")
                         || (has_property(p, port, LV2_CORE__connectionOptional) && outsideMain);
        lilv_nodes_free(groups);
        /* The store is bounded but the count goes on, so main can still see that there were too
           many inputs. */
        if (p->numIn < MAX_PORTS)
            p->sideChain[p->numIn] = side;
        ++p->numIn;
        p->numMain += ! side;
    }
    lilv_node_free(mainGroup);
    lilv_nodes_free(mainInputs);
    lilv_node_free(mainInputUri);
    lilv_node_free(groupUri);
}

static int open_instance(const Plugin* p, Instance* in, double rate, long length, const LV2_Feature* const* features,
                         const Setting* controls, int numControls)
{
    memset(in, 0, sizeof *in);
    in->instance = lilv_plugin_instantiate(p->plugin, rate, features);
    if (in->instance == NULL)
        return 0;
    int ai = 0, ao = 0;
    for (uint32_t i = 0; i < p->numPorts && i < MAX_PORTS; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(p->plugin, i);
        const int input = is_a(p, port, LV2_CORE__InputPort);
        void* buffer = NULL;
        if (is_a(p, port, LV2_CORE__AudioPort) || is_a(p, port, LV2_CORE__CVPort))
        {
            float* b = calloc((size_t) length, sizeof(float));
            if (is_a(p, port, LV2_CORE__AudioPort))
            {
                if (input)
                {
                    in->audioInPort[ai] = i;
                    in->audioIn[ai++] = b;
                }
                else
                {
                    in->audioOutPort[ao] = i;
                    in->audioOut[ao++] = b;
                }
            }
            buffer = b;
        }
        else if (is_a(p, port, LV2_CORE__ControlPort))
        {
            LilvNode *def = NULL, *min = NULL;
            lilv_port_get_range(p->plugin, port, &def, &min, NULL);
            in->controls[i] = def ? lilv_node_as_float(def) : min ? lilv_node_as_float(min) : 0.0f;
            lilv_node_free(def);
            lilv_node_free(min);
            const char* symbol = lilv_node_as_string(lilv_port_get_symbol(p->plugin, port));
            for (int c = 0; c < numControls; ++c)
                if (strcmp(controls[c].key, symbol) == 0)
                    in->controls[i] = controls[c].value;
            buffer = &in->controls[i];
        }
        else if (is_a(p, port, LV2_ATOM__AtomPort))
        {
            LV2_Atom_Sequence* seq = calloc(1, ATOM_CAPACITY);
            if (input)
            {
                in->atomIn = seq;
                in->atomEmpty = calloc(1, ATOM_CAPACITY);
                in->atomInPort = i;
            }
            else
                in->atomOut = seq;
            buffer = seq;
        }
        lilv_instance_connect_port(in->instance, i, buffer);
    }
    lilv_instance_activate(in->instance);
    return 1;
}

static void close_instance(const Plugin* p, Instance* in)
{
    lilv_instance_deactivate(in->instance);
    lilv_instance_free(in->instance);
    for (int i = 0; i < p->numIn; ++i)
        free(in->audioIn[i]);
    for (int i = 0; i < p->numOut; ++i)
        free(in->audioOut[i]);
    free(in->atomIn);
    free(in->atomEmpty);
    free(in->atomOut);
}

/* An atom input sequence: the property settings (none for an empty one). */
static void fill_atoms(LV2_Atom_Sequence* sequence, LV2_Atom_Forge* forge, const char* pluginUri, const Setting* props,
                       int numProps)
{
    if (sequence == NULL)
        return;
    lv2_atom_forge_set_buffer(forge, (uint8_t*) sequence, ATOM_CAPACITY);
    LV2_Atom_Forge_Frame seq;
    lv2_atom_forge_sequence_head(forge, &seq, 0);
    char uri[1024];
    for (int s = 0; s < numProps; ++s)
    {
        const int whole = strstr(props[s].key, "://") != NULL;
        const int length = whole ? snprintf(uri, sizeof uri, "%s", props[s].key)
                                 : snprintf(uri, sizeof uri, "%s:%s", pluginUri, props[s].key);
        if (length < 0 || length >= (int) sizeof uri)
            continue;
        LV2_Atom_Forge_Frame obj;
        lv2_atom_forge_frame_time(forge, 0);
        lv2_atom_forge_object(forge, &obj, 0, map_uri(NULL, LV2_PATCH__Set));
        lv2_atom_forge_key(forge, map_uri(NULL, LV2_PATCH__property));
        lv2_atom_forge_urid(forge, map_uri(NULL, uri));
        lv2_atom_forge_key(forge, map_uri(NULL, LV2_PATCH__value));
        lv2_atom_forge_float(forge, props[s].value);
        lv2_atom_forge_pop(forge, &obj);
    }
    lv2_atom_forge_pop(forge, &seq);
}

int main(int argc, char** argv)
{
    const char *inputPath = NULL, *uri = NULL;
    int block = 512, reps = 5, flushToZero = 0, numControls = 0, numProps = 0;
    Setting controls[MAX_SETTINGS], props[MAX_SETTINGS];
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        const int hasValue = i + 1 < argc;
        /* clang-format off */
        if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) { usage(); return 0; }
        else if (strcmp(a, "-z") == 0) flushToZero = 1;
        else if (strcmp(a, "-i") == 0 && hasValue) inputPath = argv[++i];
        else if (strcmp(a, "-b") == 0 && hasValue) block = atoi(argv[++i]);
        else if (strcmp(a, "-r") == 0 && hasValue) reps = atoi(argv[++i]);
        else if (strcmp(a, "-c") == 0 && hasValue && numControls < MAX_SETTINGS && parse_setting(argv[i + 1], &controls[numControls]))
            ++numControls, ++i;
        else if (strcmp(a, "-p") == 0 && hasValue && numProps < MAX_SETTINGS && parse_setting(argv[i + 1], &props[numProps]))
            ++numProps, ++i;
        else if (a[0] != '-' && uri == NULL) uri = a;
        else { fprintf(stderr, "peerbench: bad or incomplete option '%s' (see --help)\n", a); return 2; }
        /* clang-format on */
    }
    if (inputPath == NULL || uri == NULL || block < 1 || block > 65536 || reps < 1)
    {
        usage();
        return 2;
    }

    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open(inputPath, SFM_READ, &info);
    if (file == NULL)
    {
        fprintf(stderr, "peerbench: cannot read %s\n", inputPath);
        return 1;
    }
    const long frames = (long) info.frames, blocks = frames / block;
    const int fileChannels = info.channels;
    const double rate = info.samplerate;
    float* interleaved = malloc(sizeof(float) * (size_t) (frames * fileChannels));
    sf_readf_float(file, interleaved, frames);
    sf_close(file);

    Plugin p;
    memset(&p, 0, sizeof p);
    p.world = lilv_world_new();
    lilv_world_load_all(p.world);
    LilvNode* uriNode = lilv_new_uri(p.world, uri);
    p.plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(p.world), uriNode);
    if (p.plugin == NULL)
    {
        fprintf(stderr, "peerbench: no plug-in %s on LV2_PATH\n", uri);
        return 1;
    }
    scan_ports(&p);
    if (p.numPorts > MAX_PORTS || p.numIn > MAX_PORTS)
    {
        fprintf(stderr, "peerbench: too many ports\n");
        return 1;
    }
    const int numInstances = p.numMain == 1 && fileChannels == 2 ? 2 : 1;
    const int channels = numInstances * (p.numMain > 0 ? p.numMain : p.numOut);

    LV2_URID_Map map = { NULL, map_uri };
    LV2_URID_Unmap unmap = { NULL, unmap_uri };
    int32_t minBlock = 1, maxBlock = block;
    float rateOption = (float) rate;
    const LV2_URID atomInt = map_uri(NULL, LV2_ATOM__Int);
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map_uri(NULL, LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), atomInt, &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(NULL, LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), atomInt, &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(NULL, LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), atomInt,
          &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(NULL, LV2_PARAMETERS__sampleRate), sizeof(float),
          map_uri(NULL, LV2_ATOM__Float), &rateOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    const LV2_Feature mapFeature = { LV2_URID__map, &map }, unmapFeature = { LV2_URID__unmap, &unmap };
    const LV2_Feature optionsFeature = { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, NULL };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, NULL };
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &map);

    /* The clock is read once per group of blocks (see the top). */
    const long group = block >= 4096 ? 1 : (4096 + block - 1) / block;
    const long groups = (blocks + group - 1) / group;
    const long length = blocks * block;
    const LV2_URID atomChunk = map_uri(NULL, LV2_ATOM__Chunk);
    double* seconds = calloc((size_t) reps, sizeof(double));
    double* groupSeconds = calloc((size_t) groups + 1, sizeof(double));
    double worstGroup = 0.0, p99Group = 0.0, sumSquares = 0.0;
    long nonFinite = 0;
    for (int r = 0; r < reps; ++r)
    {
        Instance inst[2];
        for (int k = 0; k < numInstances; ++k)
        {
            if (! open_instance(&p, &inst[k], rate, length, features, controls, numControls))
            {
                fprintf(stderr, "peerbench: the plug-in could not be instantiated\n");
                return 1;
            }
            /* Main input m takes file channel m (the last one when the file has fewer); of
               two dual-mono instances, instance k takes channel k; side-chains stay silent. */
            for (int a = 0, m = 0; a < p.numIn; ++a)
            {
                if (p.sideChain[a])
                    continue;
                const int c = numInstances == 2 ? k : (m < fileChannels ? m : fileChannels - 1);
                ++m;
                for (long i = 0; i < length; ++i)
                    inst[k].audioIn[a][i] = interleaved[i * fileChannels + c];
            }
            fill_atoms(inst[k].atomIn, &forge, uri, props, numProps);
            fill_atoms(inst[k].atomEmpty, &forge, uri, props, 0);
        }
#if defined(__SSE__)
        const unsigned int csr = _mm_getcsr();
        if (flushToZero)
            _mm_setcsr(csr | 0x8040);
#endif
        for (long g = 0; g < groups; ++g)
        {
            const long first = g * group, last = first + group < blocks ? first + group : blocks;
            const double t0 = thread_seconds();
            for (long b = first; b < last; ++b)
            {
                const long start = b * block;
                for (int k = 0; k < numInstances; ++k)
                {
                    Instance* in = &inst[k];
                    for (int a = 0; a < p.numIn; ++a)
                        lilv_instance_connect_port(in->instance, in->audioInPort[a], in->audioIn[a] + start);
                    for (int o = 0; o < p.numOut; ++o)
                        lilv_instance_connect_port(in->instance, in->audioOutPort[o], in->audioOut[o] + start);
                    if (in->atomIn != NULL && b <= 1)
                        lilv_instance_connect_port(in->instance, in->atomInPort, b == 0 ? in->atomIn : in->atomEmpty);
                    if (in->atomOut != NULL)
                    {
                        in->atomOut->atom.type = atomChunk;
                        in->atomOut->atom.size = ATOM_CAPACITY - sizeof(LV2_Atom);
                    }
                    lilv_instance_run(in->instance, (uint32_t) block);
                }
            }
            const double dt = thread_seconds() - t0;
            groupSeconds[g] = dt;
            seconds[r] += dt;
            if (dt > worstGroup)
                worstGroup = dt;
        }
#if defined(__SSE__)
        _mm_setcsr(csr);
#endif
        if (r == reps - 1)
            for (int k = 0; k < numInstances; ++k)
                for (int o = 0; o < p.numOut; ++o)
                    for (long i = 0; i < length; ++i)
                    {
                        const float v = inst[k].audioOut[o][i];
                        if (isfinite(v))
                            sumSquares += (double) v * v;
                        else
                            ++nonFinite;
                    }
        qsort(groupSeconds, (size_t) groups, sizeof(double), compare_doubles);
        p99Group = groups > 0 ? groupSeconds[(long) ((double) groups * 0.99)] : 0.0;
        for (int k = 0; k < numInstances; ++k)
            close_instance(&p, &inst[k]);
    }

    qsort(seconds, (size_t) reps, sizeof(double), compare_doubles);
    const double median = seconds[reps / 2];
    const double processed = (double) (blocks * block);
    const double groupBudget = (double) (group * block) / rate;
    const double outSamples = processed * numInstances * (p.numOut > 0 ? p.numOut : 1);
    LilvNode* name = lilv_plugin_get_name(p.plugin);
    printf("%-34s io=%dx%d inst=%d block=%d ftz=%d  cpu_med=%.3fs  RTF=%.0fx  ns/smp/ch=%.1f  p99grp=%.2f%%  "
           "worstgrp=%.2f%% group=%ld  out_rms=%.1fdB nan=%ld\n",
           lilv_node_as_string(name), p.numMain, p.numOut, numInstances, block, flushToZero, median,
           processed / rate / median, median * 1e9 / (processed * channels), 100.0 * p99Group / groupBudget,
           100.0 * worstGroup / groupBudget, group, 10.0 * log10(sumSquares / outSamples + 1e-30), nonFinite);
    lilv_node_free(name);
    lilv_node_free(uriNode);
    lilv_world_free(p.world);
    return 0;
}
