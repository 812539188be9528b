/* A tiny C host built against the installed header: it loads the filter
 * with dlopen, reads one chart file through it and prints how many
 * sections and items the filter sent.  Usage: count_items FILTER CHART */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <hgfilter/hgfilter.h>

/* `ops` must stay first: the callbacks receive a HostStream pointer and cast it back to
   FileStream. */
typedef struct FileStream {
    HostStream ops; /* first */
    unsigned char *bytes;
    uint32_t size;
    uint32_t position;
} FileStream;

/* Nothing to release: the bytes are in a static buffer and the stream is a local of main. */
static int32_t fsClose(HostStream *self) { (void)self; return 0; }
static int32_t fsRead(HostStream *self, void *destination, uint32_t count, uint32_t *delivered) {
    FileStream *f = (FileStream *)self;
    /* A position at or past the end gives 0 instead of an unsigned wrap-around. With size 10,
       position 8 and count 4, two bytes are delivered; the result is still 0, so a short count is
       what shows the end. */
    uint32_t n = f->position < f->size ? f->size - f->position : 0;
    if (n > count) n = count;
    memcpy(destination, f->bytes + f->position, n);
    f->position += n;
    *delivered = n;
    return 0;
}
static int32_t fsSeek(HostStream *self, int32_t origin, uint32_t offset) {
    (void)origin;
    ((FileStream *)self)->position = offset;
    return 0;
}
static int32_t fsTell(HostStream *self, uint32_t *position) {
    *position = ((FileStream *)self)->position;
    return 0;
}
static int32_t fsOpen(HostStream **out, uint32_t code, const void *name, uint32_t flags) {
    (void)code; (void)name; (void)flags;
    *out = NULL; /* this host opens no other file */
    return 1;
}

/* The callbacks get no user pointer, so they report to main through these two variables. */
static long items = 0;
static int lastBreak = 0;
/* Registered for two routine numbers, so `items` is the sum of both. */
static void onItem(int32_t id, int32_t size, const void *payload, uint32_t u1, uint32_t u2) {
    (void)id; (void)size; (void)payload; (void)u1; (void)u2;
    ++items;
}
static int32_t onBreak(int32_t code, int32_t zero, uint32_t u1, uint32_t u2) {
    (void)zero; (void)u1; (void)u2;
    lastBreak = code;
    return code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == NULL) { fprintf(stderr, "%s\n", dlerror()); return 1; }
    /* ISO C defines no conversion from an object pointer to a function pointer, so the result of
       dlsym is stored through a void ** instead. */
    VwGetRtnsFn getRtns;
    *(void **)&getRtns = dlsym(lib, "VwGetRtns");
    if (getRtns == NULL) return 1;
    /* Entries share one generic type; each must be cast to its real signature before it is called. */
    VwRtn table[HGF_RTN_TABLE_SIZE];
    getRtns(table, HGF_RTN_TABLE_SIZE);

    FILE *in = fopen(argv[2], "rb");
    if (in == NULL) return 1;
    /* Static, to keep 1 MiB off the stack; no more than that is read from the chart. */
    static unsigned char buffer[1 << 20];
    FileStream stream = {{fsClose, fsRead, NULL, fsSeek, fsTell, NULL, fsOpen}, buffer, 0, 0};
    stream.size = (uint32_t)fread(buffer, 1, sizeof buffer, in);
    fclose(in);

    void *proc = ((VwAllocProcFn)table[HGF_RTN_ALLOC_PROC])();
    void *handle = NULL;
    ((VwLocalUpFn)table[HGF_RTN_LOCAL_UP])(&stream.ops, &handle, proc);
    VwSetSoRtnFn setSoRtn = (VwSetSoRtnFn)table[HGF_RTN_SET_SORTN];
    /* The callbacks are set before the stream is opened, and all use the same `proc`. */
    setSoRtn(13, (SoRtn)onBreak, proc);
    setSoRtn(52, (SoRtn)onItem, proc);
    setSoRtn(53, (SoRtn)onItem, proc);

    StreamOpenInfo info;
    if (((VwStreamOpenFn)table[HGF_RTN_STREAM_OPEN])(handle, 0, NULL, &info, proc) != 0) return 1;
    int sections = 0, reads = 0;
    do {
        ((VwStreamCallFn)table[HGF_RTN_STREAM_SECTION])(handle, proc);
        ++sections;
        /* Cleared so that the previous section's break does not end this section's reading at
           once. */
        lastBreak = 0;
        /* `reads` is not reset between sections, so 100000 limits the whole run. Reaching it
           leaves lastBreak at some other code, which ends the outer loop too. */
        while (lastBreak != HGF_BREAK_DATA_END && lastBreak != HGF_BREAK_SECTION && reads++ < 100000)
            ((VwStreamCallFn)table[HGF_RTN_STREAM_READ])(handle, proc);
    } while (lastBreak == HGF_BREAK_SECTION);

    HostStream *back = NULL;
    ((VwLocalDownFn)table[HGF_RTN_LOCAL_DOWN])(handle, &back);
    ((VwFreeProcFn)table[HGF_RTN_FREE_PROC])(proc);
    /* Unloaded last, because the clean-up calls above run code inside the library. */
    dlclose(lib);
    printf("%s: sections %d items %ld\n", info.formatName, sections, items);
    /* A chart that yields no items counts as a failure, even when every call went through. */
    return items > 0 ? 0 : 1;
}
