/* The public headers compiled as C, driving the filter as a plain C host:
 * dlopen, VwGetRtns, a few queries, an instance over a memory stream, and
 * VwStreamOpen on a version 3.x signature.  Usage: abi_c_host LIBRARY */
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "hgfilter/hgfilter.h"
#include "hgfilter/hgfilter_items.h"

/* Each line pins one field's offset, so a header whose layout shifts for a C compiler stops the
   build here, before any call could pass a misread structure to the library. */
_Static_assert(offsetof(StreamSaveData, sectionIndex) == 30, "StreamSaveData");
_Static_assert(offsetof(SectionHeader, backgroundColour) == 16, "SectionHeader");
_Static_assert(offsetof(HostStream, open) == 48, "HostStream");
_Static_assert(offsetof(SiblingRequest, name) == 8, "SiblingRequest");
_Static_assert(offsetof(StreamOpenInfo, formatName) == 4, "StreamOpenInfo");
_Static_assert(offsetof(HgfBeginGroup, transform) == 12, "HgfBeginGroup");

/* The callbacks get a HostStream pointer and cast it to MemStream, which works only while ops
   stays the first member. The bytes are borrowed from the caller, and memClose frees nothing. */
typedef struct MemStream {
    HostStream ops; /* first */
    const unsigned char *bytes;
    uint32_t size;
    uint32_t position;
} MemStream;

static int32_t memClose(HostStream *self) { (void)self; return 0; }
/* A short read is a success: the result stays 0 and delivered tells how much came. With the
   12-byte chart, a request for 2048 bytes at position 0 delivers 12, and the next one delivers 0. */
static int32_t memRead(HostStream *self, void *destination, uint32_t count, uint32_t *delivered) {
    MemStream *m = (MemStream *)self;
    /* memSeek accepts positions past the end, so the comparison must come first: with size 12 and
       position 20 the unsigned subtraction would wrap to nearly 4 GB. */
    uint32_t n = m->position < m->size ? m->size - m->position : 0;
    if (n > count) n = count;
    memcpy(destination, m->bytes + m->position, n);
    m->position += n;
    *delivered = n;
    return 0;
}
static int32_t memSeek(HostStream *self, int32_t origin, uint32_t offset) {
    (void)origin;
    ((MemStream *)self)->position = offset;
    return 0;
}
static int32_t memTell(HostStream *self, uint32_t *position) {
    *position = ((MemStream *)self)->position;
    return 0;
}
static int32_t memOpen(HostStream **out, uint32_t code, const void *name, uint32_t flags) {
    (void)code; (void)name; (void)flags;
    *out = NULL;
    return 1;
}

static int failures = 0;
/* A failed check is counted and the run goes on, so one run reports every failure it reaches. Code
   that cannot continue after a failure needs its own return, as after the dlsym check. */
#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                               \
        }                                                             \
    } while (0)

int main(int argc, char **argv) {
    void *library;
    void *symbol;
    VwGetRtnsFn getRtns;
    VwRtn table[HGF_RTN_TABLE_SIZE];
    VwGetInfoFn getInfo;
    VwAllocProcFn allocProc;
    VwFreeProcFn freeProc;
    VwLocalUpFn localUp;
    VwLocalDownFn localDown;
    VwStreamOpenFn streamOpen;
    uint32_t magic = 0;
    uint16_t ids[3] = {0, 0, 0};
    static const unsigned char chart[12] = {'H', 'G', 'B', '3', 0, 0, 4, 0, 0, 0, 0, 0};
    MemStream stream;
    void *proc;
    void *handle = NULL;
    HostStream *back = NULL;
    StreamOpenInfo info;

    if (argc != 2) {
        fprintf(stderr, "usage: abi_c_host LIBRARY\n");
        return 2;
    }
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "%s: %s\n", argv[1], dlerror());
        return 1;
    }
    symbol = dlsym(library, "VwGetRtns");
    CHECK(symbol != NULL);
    if (symbol == NULL) return 1;
    /* ISO C defines no conversion from an object pointer to a function pointer, so the pointer's
       bytes are copied instead. This relies on both kinds having the same size, as they do
       wherever dlsym can return functions. */
    memcpy(&getRtns, &symbol, sizeof getRtns);
    getRtns(table, HGF_RTN_TABLE_SIZE);
    CHECK(table[15] == NULL && table[16] == NULL);

    /* The table holds every routine under one generic type, so each must be cast back to its own
       signature before the call. */
    getInfo = (VwGetInfoFn)table[HGF_RTN_GET_INFO];
    allocProc = (VwAllocProcFn)table[HGF_RTN_ALLOC_PROC];
    freeProc = (VwFreeProcFn)table[HGF_RTN_FREE_PROC];
    localUp = (VwLocalUpFn)table[HGF_RTN_LOCAL_UP];
    localDown = (VwLocalDownFn)table[HGF_RTN_LOCAL_DOWN];
    streamOpen = (VwStreamOpenFn)table[HGF_RTN_STREAM_OPEN];

    CHECK(getInfo(&magic, 12) == 1 && magic == 0x12345678u);
    CHECK(getInfo(ids, 7) == 1 && ids[0] == HGF_FORMAT_CHART3 && ids[1] == HGF_FORMAT_CHART2 &&
          ids[2] == HGF_FORMAT_PRESENTATION);

    /* The stream is an uninitialised local, so every slot is assigned, the reserved ones included. */
    stream.ops.close = memClose;
    stream.ops.read = memRead;
    stream.ops.reserved2 = NULL;
    stream.ops.seek = memSeek;
    stream.ops.tell = memTell;
    stream.ops.reserved5 = NULL;
    stream.ops.open = memOpen;
    stream.bytes = chart;
    stream.size = sizeof chart;
    stream.position = 0;

    /* The order matters: localUp needs the instance and yields the handle, the open needs both,
       and localDown gives the handle up before the instance is freed. */
    proc = allocProc();
    CHECK(proc != NULL);
    localUp(&stream.ops, &handle, proc);
    CHECK(handle != NULL);
    memset(&info, 0, sizeof info);
    CHECK(streamOpen(handle, 0, NULL, &info, proc) == HGF_OK);
    CHECK(strcmp(info.formatName, HGF_NAME_CHART3) == 0);
    CHECK(info.sectionType == HGF_SECTION_TYPE && info.openCode == HGF_OPEN_CODE);
    localDown(handle, &back);
    CHECK(back == &stream.ops);
    freeProc(proc);
    dlclose(library);
    if (failures == 0) printf("C host: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
