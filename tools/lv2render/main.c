/* emra-render: renders a WAV file through an installed LV2 plug-in, offline.

   A small lilv host: parameters are the plug-in's control input ports, set by symbol (the
   parameter ID) before the block that holds the frame asked for, the values the plug-in
   holds are read back from its own state, and that state (with the ports' values, as hosts
   save it) can be saved to and restored from a Turtle file through the LV2 state interface.
   Run with --help for the options. */

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include "processor/SampleRateLimits.h"
#include "save_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The plug-in's URI, given by the build (the one place it is written). */
#ifndef EMRA_URI
#error "EMRA_URI must be defined"
#endif
#define DEFAULT_URI EMRA_URI
#define MAX_SETS 256
#define ATOM_CAPACITY 65536
#define MAX_STATE_BYTES (64l << 20)

/* ---- URID map: a plain growing table, good enough for one offline run ---- */

typedef struct
{
    char** uris;
    uint32_t count;
} UridTable;

static LV2_URID map_uri(LV2_URID_Map_Handle handle, const char* uri)
{
    UridTable* t = handle;
    for (uint32_t i = 0; i < t->count; ++i)
        if (strcmp(t->uris[i], uri) == 0)
            return i + 1;
    t->uris = realloc(t->uris, (t->count + 1) * sizeof(char*));
    t->uris[t->count] = strdup(uri);
    return ++t->count;
}

static const char* unmap_uri(LV2_URID_Unmap_Handle handle, LV2_URID urid)
{
    UridTable* t = handle;
    return (urid >= 1 && urid <= t->count) ? t->uris[urid - 1] : NULL;
}

/* ---- files: read without blocking, never overwrite an input ---- */

/* Opens PATH for reading, as WHAT ("input", "state", ...): a descriptor of a regular file,
   or -1 after saying why not. Opened without waiting, and checked once open, so a FIFO
   or a device (which would block or never end) is refused instead of read. */
static int open_regular(const char* path, const char* what)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0)
    {
        fprintf(stderr, "emra-render: cannot read the %s %s: %s\n", what, path, strerror(errno));
        return -1;
    }
    if (fstat(fd, &st) != 0 || ! S_ISREG(st.st_mode))
    {
        fprintf(stderr, "emra-render: the %s %s is not a regular file\n", what, path);
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

/* The whole text of a regular file, or NULL after saying why not. */
static char* read_text_file(const char* path, const char* what)
{
    const int fd = open_regular(path, what);
    struct stat st;
    if (fd < 0)
        return NULL;
    if (fstat(fd, &st) != 0 || st.st_size > MAX_STATE_BYTES)
    {
        fprintf(stderr, "emra-render: the %s %s is larger than %ld bytes\n", what, path, MAX_STATE_BYTES);
        close(fd);
        return NULL;
    }
    char* text = calloc((size_t) st.st_size + 1, 1);
    size_t size = 0;
    while (text != NULL && size < (size_t) st.st_size)
    {
        const ssize_t got = read(fd, text + size, (size_t) st.st_size - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            fprintf(stderr, "emra-render: cannot read the %s %s: %s\n", what, path,
                    got < 0 ? strerror(errno) : "it was cut short while reading");
            free(text);
            text = NULL;
        }
        else
            size += (size_t) got;
    }
    close(fd);
    return text;
}

typedef struct
{
    const char* path;
    const char* role;
} NamedFile;

/* Stops before a file that is read is written: OUTPUTS are compared with INPUTS and with
   each other by device and inode, so no other spelling of a path (a link, "./") gets by. */
static int check_no_input_overwritten(const NamedFile* outputs, int numOutputs, const NamedFile* inputs, int numInputs)
{
    for (int o = 0; o < numOutputs; ++o)
    {
        struct stat out, other;
        if (outputs[o].path == NULL || stat(outputs[o].path, &out) != 0)
            continue;
        for (int i = 0; i < numInputs + o; ++i)
        {
            const NamedFile* f = i < numInputs ? &inputs[i] : &outputs[i - numInputs];
            if (f->path != NULL && stat(f->path, &other) == 0 && other.st_dev == out.st_dev
                && other.st_ino == out.st_ino)
            {
                fprintf(stderr, "emra-render: the %s %s is the %s %s: nothing is overwritten\n", outputs[o].role,
                        outputs[o].path, f->role, f->path);
                return 0;
            }
        }
    }
    return 1;
}

/* ---- options ---- */

typedef struct
{
    const char* id;
    float value;
    long frame;
} ParamSet;

typedef struct
{
    const char* uri;
    const char* inputPath;
    const char* outputPath;
    const char* cvPath;
    const char* loadState;
    const char* loadPreset;
    long loadStateFrame;
    const char* saveState;
    const char* saveStateDir;
    double demoSeconds;
    int demoLengthGiven; /* -d given: the demo phrase may replace an existing OUTPUT */
    double sampleRate;
    int blockSize;
    int printParams;
    int printValues;
    int noCvPort;
    int clamp;
    int printReported; /* --reported (or --get): values as the host's control ports hold them */
    const char* blockOption;
    ParamSet sets[MAX_SETS];
    int numSets;
} Options;

static void usage(void)
{
    puts("usage: emra-render [options] [INPUT.wav] OUTPUT.wav\n"
         "  -u URI           plug-in URI (default " DEFAULT_URI ")\n"
         "  --uri            print the default plug-in URI and exit\n"
         "  -p ID=VALUE[@F]  set parameter ID (real units) at frame F (default 0); repeatable; an unknown\n"
         "                   ID or a value outside the parameter's range is an error\n"
         "  --clamp          move a -p value outside its parameter's range to the nearest end instead\n"
         "  -b FRAMES        block size (default 512)\n"
         "  -r RATE          sample rate of the demo input (default 48000); every rate, an INPUT's too,\n"
         "                   must lie in 8000 to 768000 Hz\n"
         "  -d SECONDS       length of the demo input used when no INPUT is given (default 4)\n"
         "  -c CV.wav        signal for the plug-in's extra audio inputs (the side-chain), at the input's\n"
         "                   rate; default silence\n"
         "  --no-cv-port     leave the extra audio inputs unconnected (NULL), as a host may for an optional port\n"
         "  -l STATE[@F]     restore the plug-in's state (a file from -s, or a state folder) before rendering,\n"
         "                   or with @F between the runs, before the block holding frame F\n"
         "  --preset URI     restore one of the plug-in's LV2 presets (as lv2info lists them) before rendering\n"
         "  -s STATE.ttl     save the plug-in's state after rendering\n"
         "  -S DIR           save the state as a state folder (manifest.ttl + state.ttl), as jalv -l reads it\n"
         "  --params         print the plug-in's parameters (ID, label, minimum, maximum, default and, for a\n"
         "                   choice, its values' names: 0=Delay, 1=Flanger, ...), one a line, and exit\n"
         "  --values         after rendering, print every parameter's value as the plug-in's state holds it\n"
         "  --reported       after rendering, print every parameter's value as the host's control port\n"
         "                   holds it (set by -p, by a restored state's port values or a preset)\n"
         "  --get            the same as --reported (the plug-in's ports need no asking)\n"
         "  --block-option FORM  how the maximum block length option is passed: int (4-byte atom:Int,\n"
         "                   the default), long (8-byte atom:Long) or wide-int (8 bytes typed atom:Int,\n"
         "                   as Audacity 3.2 passes it)\n"
         "Without INPUT a short demo phrase (plucked tones, left and right) is rendered; it replaces an\n"
         "existing OUTPUT only when -d is given. No file that is read (INPUT, CV, STATE) is ever written.\n"
         "The plug-in is looked for in the folders LV2_PATH lists (':' between them); a relative one is\n"
         "taken from the current folder.");
}

/* lilv takes every folder on LV2_PATH as a URI, and a relative one is none (it crashes on
   it): each is made absolute against the current folder first. "~/" is lilv's to expand. */
static int absolute_lv2_path(void)
{
    const char* path = getenv("LV2_PATH");
    char cwd[PATH_MAX];
    if (path == NULL || getcwd(cwd, sizeof cwd) == NULL)
        return path == NULL || path[0] == '/';
    size_t size = strlen(path) + 1;
    for (const char* c = path; *c != '\0'; ++c)
        size += *c == ':' ? strlen(cwd) + 1 : 0;
    char* absolute = malloc(size + strlen(cwd) + 1);
    if (absolute == NULL)
        return 0;
    absolute[0] = '\0';
    for (const char* entry = path; entry != NULL;)
    {
        const char* end = strchr(entry, ':');
        const size_t length = end != NULL ? (size_t) (end - entry) : strlen(entry);
        if (length > 0)
        {
            const int relative = entry[0] != '/' && entry[0] != '~';
            sprintf(absolute + strlen(absolute), "%s%s%s%.*s", absolute[0] != '\0' ? ":" : "", relative ? cwd : "",
                    relative ? "/" : "", (int) length, entry);
        }
        entry = end != NULL ? end + 1 : NULL;
    }
    const int set = setenv("LV2_PATH", absolute, 1) == 0;
    free(absolute);
    return set;
}

/* A whole decimal integer in [lo, hi], nothing after it. */
static int parse_long(const char* text, long lo, long hi, long* value)
{
    char* end = NULL;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (end == text || *end != 0 || errno == ERANGE || v < lo || v > hi)
        return 0;
    *value = v;
    return 1;
}

/* A whole finite number, nothing after it. */
static int parse_finite(const char* text, double* value)
{
    char* end = NULL;
    const double v = strtod(text, &end);
    if (end == text || *end != 0 || ! isfinite(v))
        return 0;
    *value = v;
    return 1;
}

static int parse_set(const char* text, ParamSet* set)
{
    static char ids[MAX_SETS][128];
    static int next = 0;
    const char* eq = strchr(text, '=');
    if (eq == NULL || eq == text || eq - text >= 127 || next >= MAX_SETS)
        return 0;
    memcpy(ids[next], text, (size_t) (eq - text));
    ids[next][eq - text] = 0;
    char* end = NULL;
    set->value = strtof(eq + 1, &end);
    set->frame = 0;
    if (end == eq + 1 || ! isfinite(set->value))
        return 0;
    if (*end == '@' && ! parse_long(end + 1, 0, LONG_MAX, &set->frame))
        return 0;
    if (*end != '@' && *end != 0)
        return 0;
    set->id = ids[next++];
    return 1;
}

/* "PATH" or "PATH@FRAME": the path, and the frame (0 without one). */
static const char* parse_state_frame(const char* text, long* frame)
{
    static char path[4096];
    const char* at = strrchr(text, '@');
    *frame = 0;
    if (at == NULL || at[1] == 0 || strspn(at + 1, "0123456789") != strlen(at + 1))
        return text;
    if (at - text >= (long) sizeof path)
        return NULL;
    memcpy(path, text, (size_t) (at - text));
    path[at - text] = 0;
    errno = 0;
    *frame = strtol(at + 1, NULL, 10);
    return errno == ERANGE ? NULL : path;
}

static int parse_options(int argc, char** argv, Options* o)
{
    memset(o, 0, sizeof *o);
    o->uri = DEFAULT_URI;
    o->blockSize = 512;
    o->sampleRate = 48000.0;
    o->demoSeconds = 4.0;
    o->blockOption = "int";
    const char* files[2] = { NULL, NULL };
    int numFiles = 0;
    for (int i = 1; i < argc; ++i)
    {
        const char* a = argv[i];
        const int hasValue = i + 1 < argc;
        /* clang-format off */
        if (strcmp(a, "--help") == 0 || strcmp(a, "-h") == 0) { usage(); exit(0); }
        else if (strcmp(a, "--uri") == 0) { puts(DEFAULT_URI); exit(0); }
        else if (strcmp(a, "--params") == 0) o->printParams = 1;
        else if (strcmp(a, "--values") == 0) o->printValues = 1;
        else if (strcmp(a, "--no-cv-port") == 0) o->noCvPort = 1;
        else if (strcmp(a, "--clamp") == 0) o->clamp = 1;
        else if (strcmp(a, "--reported") == 0) o->printReported = 1;
        else if (strcmp(a, "--get") == 0) o->printReported = 1;
        else if (strcmp(a, "--block-option") == 0 && hasValue) o->blockOption = argv[++i];
        else if (strcmp(a, "-u") == 0 && hasValue) o->uri = argv[++i];
        else if (strcmp(a, "-b") == 0 && hasValue)
        {
            long frames = 0;
            if (! parse_long(argv[++i], 1, 65536, &frames))
            {
                fprintf(stderr, "emra-render: -b %s: the block size is a whole number of frames, 1 to 65536\n", argv[i]);
                return 0;
            }
            o->blockSize = (int) frames;
        }
        else if (strcmp(a, "-r") == 0 && hasValue)
        {
            if (! parse_finite(argv[++i], &o->sampleRate) || o->sampleRate < EMRA_MIN_SAMPLE_RATE
                || o->sampleRate > EMRA_MAX_SAMPLE_RATE)
            {
                fprintf(stderr, "emra-render: -r %s: the sample rate is a number of Hz, %.0f to %.0f\n", argv[i],
                        EMRA_MIN_SAMPLE_RATE, EMRA_MAX_SAMPLE_RATE);
                return 0;
            }
        }
        else if (strcmp(a, "-d") == 0 && hasValue)
        {
            if (! parse_finite(argv[++i], &o->demoSeconds) || o->demoSeconds <= 0 || o->demoSeconds > 3600)
            {
                fprintf(stderr, "emra-render: -d %s: the length is a number of seconds above 0, at most 3600\n",
                        argv[i]);
                return 0;
            }
            o->demoLengthGiven = 1;
        }
        else if (strcmp(a, "-c") == 0 && hasValue) o->cvPath = argv[++i];
        else if (strcmp(a, "-l") == 0 && hasValue)
        {
            o->loadState = parse_state_frame(argv[++i], &o->loadStateFrame);
            if (o->loadState == NULL || o->loadState[0] == 0)
            {
                fprintf(stderr, "emra-render: bad state '%s'\n", argv[i]);
                return 0;
            }
        }
        else if (strcmp(a, "--preset") == 0 && hasValue)
        {
            o->loadPreset = argv[++i];
            if (strchr(o->loadPreset, ':') == NULL)
            {
                fprintf(stderr, "emra-render: --preset '%s' is no preset URI (lv2info lists them)\n", o->loadPreset);
                return 0;
            }
        }
        else if (strcmp(a, "-s") == 0 && hasValue) o->saveState = argv[++i];
        else if (strcmp(a, "-S") == 0 && hasValue) o->saveStateDir = argv[++i];
        else if (strcmp(a, "-p") == 0 && hasValue)
        {
            if (o->numSets >= MAX_SETS || ! parse_set(argv[++i], &o->sets[o->numSets]))
            {
                fprintf(stderr, "emra-render: bad parameter setting '%s'\n", argv[i]);
                return 0;
            }
            ++o->numSets;
        }
        else if (a[0] != '-' && numFiles < 2) files[numFiles++] = a;
        else { fprintf(stderr, "emra-render: unknown or incomplete option '%s'\n", a); return 0; }
        /* clang-format on */
    }
    if (o->printParams)
        return 1;
    if (numFiles == 0)
    {
        usage();
        return 0;
    }
    if (o->noCvPort && o->cvPath != NULL)
    {
        fprintf(stderr, "emra-render: -c and --no-cv-port exclude each other\n");
        return 0;
    }
    o->inputPath = numFiles == 2 ? files[0] : NULL;
    o->outputPath = files[numFiles - 1];
    /* "emra-render in.wav": most likely the output was forgotten. The demo phrase replaces
       an existing file only when its length is given. */
    struct stat st;
    if (numFiles == 1 && ! o->demoLengthGiven && stat(o->outputPath, &st) == 0)
    {
        fprintf(stderr,
                "emra-render: %s exists and no INPUT was given: name an OUTPUT to render it, or give -d SECONDS "
                "to replace it with the demo phrase\n",
                o->outputPath);
        return 0;
    }
    if (strcmp(o->blockOption, "int") != 0 && strcmp(o->blockOption, "long") != 0
        && strcmp(o->blockOption, "wide-int") != 0)
    {
        fprintf(stderr, "emra-render: --block-option takes int, long or wide-int\n");
        return 0;
    }
    return 1;
}

/* ---- audio in and out ---- */

typedef struct
{
    float* data;
    long frames;
    int channels;
    double rate;
} Audio;

/* Reads the whole of an audio file, WHAT ("input", "CV file"), at a rate EMRA runs at. */
static int read_wav(const char* path, const char* what, Audio* a)
{
    SF_INFO info;
    memset(&info, 0, sizeof info);
    const int fd = open_regular(path, what);
    SNDFILE* f = fd >= 0 ? sf_open_fd(fd, SFM_READ, &info, SF_TRUE) : NULL;
    if (f == NULL)
    {
        if (fd >= 0)
            fprintf(stderr, "emra-render: cannot read the %s %s: %s\n", what, path, sf_strerror(NULL));
        return 0;
    }
    if (info.samplerate < EMRA_MIN_SAMPLE_RATE || info.samplerate > EMRA_MAX_SAMPLE_RATE)
    {
        fprintf(stderr, "emra-render: the %s %s is at %d Hz; EMRA runs at %.0f to %.0f Hz\n", what, path,
                info.samplerate, EMRA_MIN_SAMPLE_RATE, EMRA_MAX_SAMPLE_RATE);
        sf_close(f);
        return 0;
    }
    a->frames = (long) info.frames;
    a->channels = info.channels;
    a->rate = info.samplerate;
    const double bytes = ((double) info.frames * info.channels + 1) * sizeof(float);
    a->data = bytes < (double) SIZE_MAX / 2 ? calloc((size_t) (a->frames * a->channels + 1), sizeof(float)) : NULL;
    const sf_count_t got = a->data != NULL ? sf_readf_float(f, a->data, a->frames) : 0;
    sf_close(f);
    if (a->data == NULL || got != info.frames)
    {
        fprintf(stderr, "emra-render: cannot read all of the %s %s (%s)\n", what, path,
                a->data == NULL ? "too long to hold in memory" : "it ends early or is damaged");
        return 0;
    }
    return 1;
}

static int write_wav(const char* path, const float* data, long frames, int channels, double rate)
{
    SF_INFO info = { 0 };
    info.samplerate = (int) rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path, SFM_WRITE, &info);
    if (f == NULL)
    {
        fprintf(stderr, "emra-render: cannot write %s: %s\n", path, sf_strerror(NULL));
        return 0;
    }
    /* No PEAK chunk: it carries a time stamp, and the same audio should give the same file. */
    sf_command(f, SFC_SET_ADD_PEAK_CHUNK, NULL, SF_FALSE);
    const int written = sf_writef_float(f, data, frames) == frames && sf_error(f) == SF_ERR_NO_ERROR;
    const char* error = written ? NULL : strdup(sf_strerror(f));
    if (sf_close(f) != 0 || ! written)
    {
        fprintf(stderr, "emra-render: cannot write all of %s: %s\n", path, error ? error : strerror(errno));
        return 0;
    }
    return 1;
}

/* A short phrase of plucked tones, left and right a fifth apart, with rests for the echoes. */
static void make_demo(Audio* a, double seconds, double rate)
{
    static const double notes[] = { 220.0, 261.63, 329.63, 392.0, 329.63, 261.63 };
    a->rate = rate;
    a->channels = 2;
    a->frames = (long) (seconds * rate);
    a->data = calloc((size_t) (a->frames * 2 + 1), sizeof(float));
    const long noteLength = (long) (0.5 * rate);
    for (long i = 0; i < a->frames; ++i)
    {
        const long n = i / noteLength;
        if ((n % 4) == 3)
            continue; /* a rest every fourth beat */
        const double t = (double) (i % noteLength) / rate;
        const double f = notes[n % 6];
        const double left = (double) (noteLength - i % noteLength) / rate;
        const double env = exp(-t * 7.0) * 0.5 * fmin(1.0, t / 0.003) * fmin(1.0, left / 0.01); /* no clicks */
        a->data[2 * i] = (float) (env * (sin(2 * M_PI * f * t) + 0.3 * sin(4 * M_PI * f * t)));
        a->data[2 * i + 1] = (float) (env * sin(2 * M_PI * f * 1.5 * t));
    }
}

/* ---- the host ---- */

typedef struct
{
    LilvWorld* world;
    const LilvPlugin* plugin;
    LilvInstance* instance;
    UridTable urids;
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;
    LV2_URID atomFloat, atomInt, atomDouble, atomLong, atomSequence;
    const LilvPort** parameters; /* the control input ports, in index order */
    float *minimum, *maximum;    /* each one's range (NaN where it names none) */
    uint32_t numParameters;
    float* controls; /* every port's control value, by port index (the host's view) */
} Host;

static void init_urids(Host* h)
{
    h->map.handle = &h->urids;
    h->map.map = map_uri;
    h->unmap.handle = &h->urids;
    h->unmap.unmap = unmap_uri;
    h->atomFloat = map_uri(&h->urids, LV2_ATOM__Float);
    h->atomInt = map_uri(&h->urids, LV2_ATOM__Int);
    h->atomDouble = map_uri(&h->urids, LV2_ATOM__Double);
    h->atomLong = map_uri(&h->urids, LV2_ATOM__Long);
    h->atomSequence = map_uri(&h->urids, LV2_ATOM__Sequence);
}

static float node_float(const LilvNode* n, float fallback)
{
    return (n != NULL && (lilv_node_is_float(n) || lilv_node_is_int(n))) ? lilv_node_as_float(n) : fallback;
}

/* A parameter's ID: its port's symbol. */
static const char* parameter_id(const Host* h, uint32_t i)
{
    return lilv_node_as_string(lilv_port_get_symbol(h->plugin, h->parameters[i]));
}

static void load_parameters(Host* h)
{
    LilvNode* control = lilv_new_uri(h->world, LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(h->world, LV2_CORE__InputPort);
    const uint32_t numPorts = lilv_plugin_get_num_ports(h->plugin);
    h->parameters = calloc(numPorts + 1, sizeof(LilvPort*));
    h->minimum = calloc(numPorts + 1, sizeof(float));
    h->maximum = calloc(numPorts + 1, sizeof(float));
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(h->plugin, p);
        if (! lilv_port_is_a(h->plugin, port, control) || ! lilv_port_is_a(h->plugin, port, input))
            continue;
        LilvNode *lo = NULL, *hi = NULL;
        lilv_port_get_range(h->plugin, port, NULL, &lo, &hi);
        h->minimum[h->numParameters] = node_float(lo, NAN);
        h->maximum[h->numParameters] = node_float(hi, NAN);
        h->parameters[h->numParameters++] = port;
        lilv_node_free(lo);
        lilv_node_free(hi);
    }
    lilv_node_free(control);
    lilv_node_free(input);
}

static long parameter_index(const Host* h, const char* id)
{
    for (uint32_t i = 0; i < h->numParameters; ++i)
        if (strcmp(parameter_id(h, i), id) == 0)
            return i;
    return -1;
}

/* Every -p must name a parameter and lie in its range; with --clamp a value outside is
   moved to the nearest end of it. */
static int check_sets(const Host* h, Options* o)
{
    for (int s = 0; s < o->numSets; ++s)
    {
        ParamSet* set = &o->sets[s];
        const long i = parameter_index(h, set->id);
        if (i < 0)
        {
            fprintf(stderr, "emra-render: the plug-in has no parameter '%s' (--params lists them)\n", set->id);
            return 0;
        }
        const float lo = h->minimum[i], hi = h->maximum[i];
        if ((isnan(lo) || set->value >= lo) && (isnan(hi) || set->value <= hi))
            continue;
        if (! o->clamp)
        {
            fprintf(stderr, "emra-render: %s=%g is outside its range %g to %g (--clamp moves it to the nearest end)\n",
                    set->id, set->value, lo, hi);
            return 0;
        }
        const float clamped = (! isnan(lo) && set->value < lo) ? lo : hi;
        fprintf(stderr, "emra-render: %s=%g clamped to %g\n", set->id, set->value, clamped);
        set->value = clamped;
    }
    return 1;
}

typedef struct
{
    float value;
    LilvNode* label;
} ScalePoint;

static int compare_points(const void* a, const void* b)
{
    const float x = ((const ScalePoint*) a)->value, y = ((const ScalePoint*) b)->value;
    return (x > y) - (x < y);
}

/* A choice parameter's names, from its port's scale points: "0=BBD Delay, 1=Flanger". */
static void print_choices(Host* h, const LilvPort* port)
{
    LilvScalePoints* points = lilv_port_get_scale_points(h->plugin, port);
    ScalePoint* list = calloc((points ? lilv_scale_points_size(points) : 0) + 1, sizeof(ScalePoint));
    unsigned n = 0;
    LILV_FOREACH (scale_points, it, points)
    {
        const LilvScalePoint* point = lilv_scale_points_get(points, it);
        list[n].label = lilv_node_duplicate(lilv_scale_point_get_label(point));
        list[n++].value = node_float(lilv_scale_point_get_value(point), NAN);
    }
    qsort(list, n, sizeof(ScalePoint), compare_points);
    for (unsigned i = 0; i < n; ++i)
    {
        printf("%s%g=%s", i == 0 ? "\t" : ", ", list[i].value, list[i].label ? lilv_node_as_string(list[i].label) : "");
        lilv_node_free(list[i].label);
    }
    free(list);
    lilv_scale_points_free(points);
}

static void print_params(Host* h)
{
    for (uint32_t i = 0; i < h->numParameters; ++i)
    {
        const LilvPort* port = h->parameters[i];
        LilvNode* name = lilv_port_get_name(h->plugin, port);
        LilvNode* def = NULL;
        lilv_port_get_range(h->plugin, port, &def, NULL, NULL);
        printf("%s\t%s\t%g\t%g\t%g", parameter_id(h, i), name ? lilv_node_as_string(name) : "", h->minimum[i],
               h->maximum[i], node_float(def, NAN));
        print_choices(h, port);
        putchar('\n');
        lilv_node_free(name);
        lilv_node_free(def);
    }
}

/* ---- the host's port values, as states carry them ---- */

static const LilvPort* port_by_symbol(const Host* h, const char* symbol)
{
    LilvNode* node = lilv_new_string(h->world, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(h->plugin, node);
    lilv_node_free(node);
    return port;
}

/* A restored state's (or preset's) port value: onto the host's control port. */
static void set_port_value(const char* symbol, void* data, const void* value, uint32_t size, uint32_t type)
{
    Host* h = data;
    const LilvPort* port = port_by_symbol(h, symbol);
    if (port == NULL)
        return;
    float v;
    if (type == h->atomFloat && size == sizeof(float))
        memcpy(&v, value, sizeof v);
    else if (type == h->atomDouble && size == sizeof(double))
    {
        double d;
        memcpy(&d, value, sizeof d);
        v = (float) d;
    }
    else if (type == h->atomInt && size == sizeof(int32_t))
    {
        int32_t n;
        memcpy(&n, value, sizeof n);
        v = (float) n;
    }
    else if (type == h->atomLong && size == sizeof(int64_t))
    {
        int64_t n;
        memcpy(&n, value, sizeof n);
        v = (float) n;
    }
    else
        return;
    h->controls[lilv_port_get_index(h->plugin, port)] = v;
}

/* A control port's value for a saved state, as hosts save it beside the plug-in's own. */
static const void* get_port_value(const char* symbol, void* data, uint32_t* size, uint32_t* type)
{
    Host* h = data;
    const LilvPort* port = port_by_symbol(h, symbol);
    if (port == NULL)
        return NULL;
    *size = sizeof(float);
    *type = h->atomFloat;
    return &h->controls[lilv_port_get_index(h->plugin, port)];
}

/* ---- the values the plug-in holds, from its own state ---- */

/* JUCE's plug-ins store their state as one string property, "<URI>:StateString": the
   framework's binary XML blob ("VC2!", the text length, the XML text) written with its own
   base64, MemoryBlock::toBase64Encoding (below). */
typedef struct
{
    LV2_URID key;
    char* text;
} StateString;

static LV2_State_Status store_state_string(LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                                           uint32_t type, uint32_t flags)
{
    StateString* s = handle;
    (void) type;
    (void) flags;
    if (key == s->key && s->text == NULL && (s->text = calloc(size + 1, 1)) != NULL)
        memcpy(s->text, value, size);
    return LV2_STATE_SUCCESS;
}

/* The byte count, a '.', then six bits per character from this alphabet, least
   significant bits first. Returns the bytes (with a zero after them), or NULL. */
static unsigned char* decode_juce_base64(const char* text, size_t* size)
{
    static const char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    char* dot = NULL;
    const unsigned long n = strtoul(text, &dot, 10);
    if (dot == text || *dot != '.' || n > (64ul << 20))
        return NULL;
    unsigned char* data = calloc(n + 1, 1);
    size_t bit = 0;
    for (const char* c = dot + 1; *c != 0 && bit < n * 8; ++c, bit += 6)
    {
        const char* at = strchr(alphabet, *c);
        if (at == NULL)
        {
            free(data);
            return NULL;
        }
        for (size_t b = 0; b < 6 && bit + b < n * 8; ++b)
            if ((((unsigned) (at - alphabet)) >> b) & 1u)
                data[(bit + b) >> 3] |= (unsigned char) (1u << ((bit + b) & 7));
    }
    *size = n;
    return data;
}

/* The "value" of <PARAM id="ID" value="..."/> in the state's XML text. */
static int param_value(const char* xml, const char* id, float* value)
{
    char pattern[160];
    snprintf(pattern, sizeof pattern, "id=\"%s\"", id);
    for (const char* at = strstr(xml, pattern); at != NULL; at = strstr(at + 1, pattern))
    {
        const char* start = at;
        while (start > xml && *start != '<')
            --start;
        const char* end = strchr(at, '>');
        const char* v = strstr(start, "value=\"");
        if (strncmp(start, "<PARAM ", 7) == 0 && end != NULL && v != NULL && v < end)
        {
            *value = strtof(v + 7, NULL);
            return 1;
        }
    }
    return 0;
}

/* Prints ID=VALUE for every parameter, as the plug-in's state holds it. */
static int print_state_values(Host* h, const LV2_Feature* const* features)
{
    const LV2_State_Interface* state = lilv_instance_get_extension_data(h->instance, LV2_STATE__interface);
    char key[512];
    snprintf(key, sizeof key, "%s:StateString", lilv_node_as_uri(lilv_plugin_get_uri(h->plugin)));
    StateString s = { map_uri(&h->urids, key), NULL };
    if (state != NULL)
        state->save(lilv_instance_get_handle(h->instance), store_state_string, &s, LV2_STATE_IS_POD, features);
    size_t size = 0;
    unsigned char* blob = s.text != NULL ? decode_juce_base64(s.text, &size) : NULL;
    free(s.text);
    if (blob == NULL || size < 9 || memcmp(blob, "VC2!", 4) != 0)
    {
        fprintf(stderr, "emra-render: the plug-in's state holds no parameter values\n");
        free(blob);
        return 0;
    }
    const char* xml = (const char*) blob + 8;
    int ok = 1;
    for (uint32_t i = 0; i < h->numParameters; ++i)
    {
        const char* id = parameter_id(h, i);
        float value = 0.0f;
        if (param_value(xml, id, &value))
            printf("%s=%.9g\n", id, value);
        else
        {
            fprintf(stderr, "emra-render: the plug-in's state has no value for '%s'\n", id);
            ok = 0;
        }
    }
    free(blob);
    return ok;
}

/* A state as read from a file: it must be a state of this plug-in that holds something.
   Turtle cut short (a truncated file) parses into a state without the plug-in's data;
   rendering with it would be rendering as if no state had been given. */
static int check_loaded_state(const Host* h, const LilvState* state, const char* path)
{
    const LilvNode* plugin = lilv_state_get_plugin_uri(state);
    if (plugin == NULL || ! lilv_node_equals(plugin, lilv_plugin_get_uri(h->plugin)))
    {
        fprintf(stderr, "emra-render: the state %s is not a state of %s\n", path,
                lilv_node_as_uri(lilv_plugin_get_uri(h->plugin)));
        return 0;
    }
    if (lilv_state_get_num_properties(state) == 0)
    {
        fprintf(stderr, "emra-render: the state %s holds none of the plug-in's data (cut short?)\n", path);
        return 0;
    }
    return 1;
}

/* A state folder as lilv saved it, read back: lilv does not report a failed write (a full
   disk), so the folder counts as saved only when it gives the same state again. lilv keeps a
   state read from Turtle with its port values in another order than one taken from the
   plug-in, and compares them in order, so the state is compared as read back from its own
   text: both then come the same way. */
static int check_saved_state_folder(Host* h, const LilvState* state, const char* dir, const char* shownAs)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/manifest.ttl", dir);
    char* manifest = read_text_file(path, "saved manifest");
    snprintf(path, sizeof path, "%s/state.ttl", dir);
    char* text = manifest != NULL ? read_text_file(path, "saved state") : NULL;
    LilvState* again = text != NULL ? lilv_state_new_from_file(h->world, &h->map, NULL, path) : NULL;
    char* expected_text = lilv_state_to_string(h->world, &h->map, &h->unmap, state, "urn:emra-render:state", NULL);
    LilvState* expected = expected_text != NULL ? lilv_state_new_from_string(h->world, &h->map, expected_text) : NULL;
    const int same = again != NULL && expected != NULL && lilv_state_equals(expected, again)
                     && strstr(manifest, "state.ttl") != NULL;
    free(expected_text);
    lilv_state_free(expected);
    free(text);
    free(manifest);
    lilv_state_free(again);
    if (! same)
        fprintf(stderr, "emra-render: cannot save the state to %s: it does not read back whole (disk full?)\n",
                shownAs);
    return same;
}

/* A state folder saved so that a failure part way leaves the one there whole: lilv writes
   it into a hidden folder inside, where it is read back, and only then do its files take
   the old ones' places, each in one step. lilv adds the state to a manifest already in the
   folder, so it starts from a copy of that one. */
static int save_state_folder(Host* h, const LilvState* state, const char* dir)
{
    static const char* const names[] = { "state.ttl", "manifest.ttl" };
    char staging[4096 - 32], path[4096], staged[4096];
    int made = 0;
    if (! make_staging_folder(dir, staging, sizeof staging, &made))
        return 0;
    int ok = 1;
    struct stat st;
    snprintf(path, sizeof path, "%s/manifest.ttl", dir);
    if (stat(path, &st) == 0)
    {
        char* manifest = read_text_file(path, "state manifest");
        snprintf(staged, sizeof staged, "%s/manifest.ttl", staging);
        ok = manifest != NULL && save_file(staged, manifest, strlen(manifest));
        free(manifest);
    }
    if (ok && lilv_state_save(h->world, &h->map, &h->unmap, state, NULL, staging, "state.ttl") != 0)
    {
        fprintf(stderr, "emra-render: cannot save state to %s\n", dir);
        ok = 0;
    }
    ok = ok && check_saved_state_folder(h, state, staging, dir) && move_staged_files(staging, dir, names, 2);
    if (! ok)
        drop_staging_folder(staging, dir, names, 2, made);
    return ok;
}

int main(int argc, char** argv)
{
    Options opt;
    if (! parse_options(argc, argv, &opt))
        return 2;

    if (! absolute_lv2_path())
    {
        fprintf(stderr, "emra-render: the folders on LV2_PATH cannot be made absolute (no current folder?)\n");
        return 1;
    }
    Host h;
    memset(&h, 0, sizeof h);
    init_urids(&h);
    h.world = lilv_world_new();
    lilv_world_load_all(h.world);
    LilvNode* uri = lilv_new_uri(h.world, opt.uri);
    h.plugin = uri != NULL ? lilv_plugins_get_by_uri(lilv_world_get_all_plugins(h.world), uri) : NULL;
    if (h.plugin == NULL)
    {
        fprintf(stderr, "emra-render: plug-in %s not found on LV2_PATH\n", opt.uri);
        return 1;
    }
    load_parameters(&h);
    if (opt.printParams)
    {
        print_params(&h);
        return 0;
    }
    if (! check_sets(&h, &opt))
        return 2;

    char loadedStateFile[4096] = "";
    struct stat st;
    if (opt.loadState != NULL)
        snprintf(loadedStateFile, sizeof loadedStateFile,
                 stat(opt.loadState, &st) == 0 && S_ISDIR(st.st_mode) ? "%s/state.ttl" : "%s", opt.loadState);
    char savedStateFile[4096] = "", savedManifest[4096] = "";
    if (opt.saveStateDir != NULL)
    {
        snprintf(savedStateFile, sizeof savedStateFile, "%s/state.ttl", opt.saveStateDir);
        snprintf(savedManifest, sizeof savedManifest, "%s/manifest.ttl", opt.saveStateDir);
    }
    const NamedFile inputs[] = { { opt.inputPath, "input" },
                                 { opt.cvPath, "CV file" },
                                 { opt.loadState ? loadedStateFile : NULL, "state" } };
    const NamedFile outputs[] = { { opt.outputPath, "output" },
                                  { opt.saveState, "state file to save" },
                                  { opt.saveStateDir ? savedStateFile : NULL, "state to save" },
                                  { opt.saveStateDir ? savedManifest : NULL, "state manifest to save" } };
    if (! check_no_input_overwritten(outputs, 4, inputs, 3))
        return 2;

    Audio in = { 0 };
    if (opt.inputPath != NULL)
    {
        if (! read_wav(opt.inputPath, "input", &in))
            return 1;
    }
    else
        make_demo(&in, opt.demoSeconds, opt.sampleRate);
    if (in.frames < 1 && opt.inputPath == NULL)
    {
        fprintf(stderr, "emra-render: -d %g is shorter than one frame\n", opt.demoSeconds);
        return 2;
    }
    Audio cv = { 0 };
    if (opt.cvPath != NULL && ! read_wav(opt.cvPath, "CV file", &cv))
        return 1;
    if (opt.cvPath != NULL && cv.rate != in.rate)
    {
        fprintf(stderr,
                "emra-render: the CV file %s is at %.0f Hz, the input at %.0f Hz: resample it to the input's rate\n",
                opt.cvPath, cv.rate, in.rate);
        return 1;
    }
    /* A change at a frame the input does not have would never be applied. */
    for (int s = 0; s < opt.numSets; ++s)
        if (opt.sets[s].frame >= in.frames)
        {
            fprintf(stderr, "emra-render: -p %s@%ld: the input has only %ld frames\n", opt.sets[s].id,
                    opt.sets[s].frame, in.frames);
            return 2;
        }
    if (opt.loadState != NULL && opt.loadStateFrame > 0 && opt.loadStateFrame >= in.frames)
    {
        fprintf(stderr, "emra-render: -l %s@%ld: the input has only %ld frames\n", opt.loadState, opt.loadStateFrame,
                in.frames);
        return 2;
    }

    /* Features JUCE's wrapper requires: URID map, options with the block limits and rate,
       bounded block length. */
    int32_t blockSize = opt.blockSize;
    int64_t wideBlockSize = opt.blockSize;
    const int narrow = strcmp(opt.blockOption, "int") == 0;
    const LV2_URID maxBlockType = strcmp(opt.blockOption, "long") == 0 ? map_uri(&h.urids, LV2_ATOM__Long) : h.atomInt;
    int32_t minBlock = 0;
    float rate = (float) in.rate;
    const LV2_Options_Option options[] = {
        { LV2_OPTIONS_INSTANCE, 0, map_uri(&h.urids, LV2_BUF_SIZE__maxBlockLength),
          narrow ? sizeof(int32_t) : sizeof(int64_t), maxBlockType,
          narrow ? (void*) &blockSize : (void*) &wideBlockSize },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(&h.urids, LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), h.atomInt,
          &minBlock },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(&h.urids, LV2_BUF_SIZE__nominalBlockLength), sizeof(int32_t), h.atomInt,
          &blockSize },
        { LV2_OPTIONS_INSTANCE, 0, map_uri(&h.urids, LV2_PARAMETERS__sampleRate), sizeof(float), h.atomFloat, &rate },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, NULL },
    };
    const LV2_Feature mapFeature = { LV2_URID__map, &h.map };
    const LV2_Feature unmapFeature = { LV2_URID__unmap, &h.unmap };
    const LV2_Feature optionsFeature = { LV2_OPTIONS__options, (void*) options };
    const LV2_Feature boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, NULL };
    const LV2_Feature* features[] = { &mapFeature, &unmapFeature, &optionsFeature, &boundedFeature, NULL };

    h.instance = lilv_plugin_instantiate(h.plugin, in.rate, features);
    if (h.instance == NULL)
    {
        fprintf(stderr, "emra-render: the plug-in could not be instantiated\n");
        return 1;
    }

    /* Ports: audio inputs take the file's channels (a mono file feeds both main inputs),
       further audio inputs take the CV file or silence; control ports sit at their defaults;
       the atom input carries an empty sequence. */
    const uint32_t numPorts = lilv_plugin_get_num_ports(h.plugin);
    LilvNode* audioClass = lilv_new_uri(h.world, LV2_CORE__AudioPort);
    LilvNode* controlClass = lilv_new_uri(h.world, LV2_CORE__ControlPort);
    LilvNode* atomClass = lilv_new_uri(h.world, LV2_ATOM__AtomPort);
    LilvNode* inputClass = lilv_new_uri(h.world, LV2_CORE__InputPort);
    LilvNode* optionalPort = lilv_new_uri(h.world, LV2_CORE__connectionOptional);
    float* controls = calloc(numPorts, sizeof(float));
    h.controls = controls;
    float** audioIn = calloc(numPorts, sizeof(float*));
    float** audioOut = calloc(numPorts, sizeof(float*));
    int numAudioIn = 0, numAudioOut = 0;
    LV2_Atom_Sequence* atomIn = NULL;
    for (uint32_t p = 0; p < numPorts; ++p)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index(h.plugin, p);
        const int isInput = lilv_port_is_a(h.plugin, port, inputClass);
        if (lilv_port_is_a(h.plugin, port, audioClass) && isInput && numAudioIn >= 2 && opt.noCvPort)
        {
            if (! lilv_port_has_property(h.plugin, port, optionalPort))
            {
                fprintf(stderr, "emra-render: --no-cv-port: audio input %u is not lv2:connectionOptional\n", p);
                return 1;
            }
            audioIn[numAudioIn++] = NULL;
            lilv_instance_connect_port(h.instance, p, NULL);
        }
        else if (lilv_port_is_a(h.plugin, port, audioClass))
        {
            float* buf = calloc((size_t) opt.blockSize, sizeof(float));
            if (isInput)
                audioIn[numAudioIn++] = buf;
            else
                audioOut[numAudioOut++] = buf;
            lilv_instance_connect_port(h.instance, p, buf);
        }
        else if (lilv_port_is_a(h.plugin, port, controlClass))
        {
            LilvNode* def = NULL;
            lilv_port_get_range(h.plugin, port, &def, NULL, NULL);
            controls[p] = node_float(def, 0.0f);
            lilv_node_free(def);
            lilv_instance_connect_port(h.instance, p, &controls[p]);
        }
        else if (lilv_port_is_a(h.plugin, port, atomClass))
        {
            LV2_Atom_Sequence* seq = calloc(1, ATOM_CAPACITY);
            if (isInput)
                atomIn = seq;
            lilv_instance_connect_port(h.instance, p, seq);
        }
        else
            lilv_instance_connect_port(h.instance, p, NULL);
    }
    const int numMain = numAudioIn < 2 ? numAudioIn : 2;

    LilvState* state = NULL;
    if (opt.loadState != NULL || opt.loadPreset != NULL)
    {
        if (opt.loadPreset != NULL)
        {
            LilvNode* preset = lilv_new_uri(h.world, opt.loadPreset);
            if (preset != NULL)
                lilv_world_load_resource(h.world, preset);
            state = preset != NULL ? lilv_state_new_from_world(h.world, &h.map, preset) : NULL;
            lilv_node_free(preset);
        }
        else if (strcmp(loadedStateFile, opt.loadState) != 0)
        {
            /* A state folder: its state.ttl, checked first like any file read. */
            const int fd = open_regular(loadedStateFile, "state");
            if (fd >= 0)
                close(fd);
            state = fd >= 0 ? lilv_state_new_from_file(h.world, &h.map, NULL, loadedStateFile) : NULL;
        }
        else
        {
            char* text = read_text_file(opt.loadState, "state");
            state = text ? lilv_state_new_from_string(h.world, &h.map, text) : NULL;
            free(text);
        }
        if (state == NULL)
        {
            fprintf(stderr, "emra-render: cannot read state %s\n", opt.loadPreset ? opt.loadPreset : opt.loadState);
            return 1;
        }
        if (! check_loaded_state(&h, state, opt.loadPreset ? opt.loadPreset : opt.loadState))
            return 1;
        if (opt.loadStateFrame == 0)
            lilv_state_restore(state, h.instance, set_port_value, &h, 0, features);
    }

    lilv_instance_activate(h.instance);
    const int outChannels = numAudioOut > 0 ? numAudioOut : 1;
    float* out = calloc((size_t) (in.frames * outChannels + 1), sizeof(float));
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &h.map);
    long nanCount = 0;
    double sumSquares = 0.0;

    for (long start = 0; start < in.frames; start += opt.blockSize)
    {
        const long n = (in.frames - start) < opt.blockSize ? (in.frames - start) : opt.blockSize;
        for (int c = 0; c < numAudioIn; ++c)
            for (long i = 0; audioIn[c] != NULL && i < n; ++i)
            {
                const long f = start + i;
                float v = 0.0f;
                if (c < numMain)
                    v = in.data[f * in.channels + (c < in.channels ? c : in.channels - 1)];
                else if (cv.data != NULL && f < cv.frames)
                    v = cv.data[f * cv.channels];
                audioIn[c][i] = v;
            }

        for (int s = 0; s < opt.numSets; ++s)
        {
            const ParamSet* set = &opt.sets[s];
            if (set->frame >= start && set->frame < start + n)
                controls[lilv_port_get_index(h.plugin, h.parameters[parameter_index(&h, set->id)])] = set->value;
        }
        if (atomIn != NULL)
        {
            lv2_atom_forge_set_buffer(&forge, (uint8_t*) atomIn, ATOM_CAPACITY);
            LV2_Atom_Forge_Frame seqFrame;
            lv2_atom_forge_sequence_head(&forge, &seqFrame, 0);
            lv2_atom_forge_pop(&forge, &seqFrame);
        }
        /* A restore on the running instance, between two runs, as a host applies a preset. */
        if (state != NULL && opt.loadStateFrame > 0 && opt.loadStateFrame >= start && opt.loadStateFrame < start + n)
            lilv_state_restore(state, h.instance, set_port_value, &h, 0, features);

        lilv_instance_run(h.instance, (uint32_t) n);

        for (int c = 0; c < numAudioOut; ++c)
            for (long i = 0; i < n; ++i)
            {
                const float v = audioOut[c][i];
                if (! isfinite(v))
                    ++nanCount;
                else
                    sumSquares += (double) v * v;
                out[(start + i) * outChannels + c] = v;
            }
    }

    lilv_instance_deactivate(h.instance);
    if (! write_wav(opt.outputPath, out, in.frames, outChannels, in.rate))
        return 1;

    if (opt.saveState != NULL || opt.saveStateDir != NULL)
    {
        LilvState* state =
            lilv_state_new_from_instance(h.plugin, h.instance, &h.map, NULL, NULL, NULL, NULL, get_port_value,
                                         &h, 0, features);
        if (state == NULL)
        {
            fprintf(stderr, "emra-render: the plug-in gave no state\n");
            return 1;
        }
        if (opt.saveState != NULL)
        {
            char* text = lilv_state_to_string(h.world, &h.map, &h.unmap, state, "urn:emra-render:state", NULL);
            if (text == NULL || ! save_file(opt.saveState, text, strlen(text)))
                return 1;
            lilv_free(text);
        }
        if (opt.saveStateDir != NULL && ! save_state_folder(&h, state, opt.saveStateDir))
            return 1;
        lilv_state_free(state);
    }

    if (opt.printValues && ! print_state_values(&h, features))
        return 1;
    if (opt.printReported)
    {
        for (uint32_t i = 0; i < h.numParameters; ++i)
            printf("%s=%.9g\n", parameter_id(&h, i), controls[lilv_port_get_index(h.plugin, h.parameters[i])]);
    }

    const double rms = in.frames > 0 ? sqrt(sumSquares / ((double) in.frames * outChannels)) : 0.0;
    fprintf(stderr, "emra-render: %ld frames at %.0f Hz, %d channels, rms %.6f, %ld non-finite samples -> %s\n",
            in.frames, in.rate, outChannels, rms, nanCount, opt.outputPath);

    lilv_state_free(state);
    lilv_instance_free(h.instance);
    free(h.parameters);
    lilv_node_free(uri);
    lilv_world_free(h.world);
    return nanCount == 0 ? 0 : 3;
}
