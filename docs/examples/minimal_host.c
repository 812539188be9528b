/* A complete minimal host of the hgfilter stream filter, in C.
 *
 * It loads the filter, reads one chart file through it and prints one line
 * per section (its number, its name, its extents and how many items it
 * drew).  Build it against an installed hgfilter:
 *
 *   cc -std=c11 minimal_host.c -o minimal_host $(pkg-config --cflags hgfilter) \
 *      -DHGF_FILTER="\"$(pkg-config --variable=filter hgfilter)\"" \
 *      $(pkg-config --libs hgfilter)
 *   ./minimal_host chart.ch3
 *
 * Files the chart names (a palette, a presentation's charts) are opened only
 * from the chart's own folder, by their bare name exactly as stored; the
 * reference host library hgfhost also matches names without regard to case
 * and lets the user name more folders (see api.md).
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "hgfilter/hgfilter.h"

#ifndef HGF_FILTER
#define HGF_FILTER "libhgfilter.so.0"
#endif

/* The host's stream: HostStream first, the host's own state after it. */
typedef struct FileStream {
    HostStream ops;
    FILE *file;
    char folder[4096]; /* the folder of the file, for the files it names */
} FileStream;

static FileStream *openFile(const char *folder, const char *name);

static int32_t fileClose(HostStream *self) {
    FileStream *s = (FileStream *)self;
    int failed = fclose(s->file);
    free(s);
    return failed ? -1 : 0;
}

static int32_t fileRead(HostStream *self, void *destination, uint32_t count,
                        uint32_t *delivered) {
    FileStream *s = (FileStream *)self;
    size_t n = fread(destination, 1, count, s->file);
    *delivered = (uint32_t)n;
    return n < count && ferror(s->file) ? -1 : 0;
}

static int32_t fileSeek(HostStream *self, int32_t origin, uint32_t offset) {
    (void)origin; /* always 0: from the start */
    return fseek(((FileStream *)self)->file, (long)offset, SEEK_SET) == 0 ? 0 : -1;
}

static int32_t fileTell(HostStream *self, uint32_t *position) {
    long at = ftell(((FileStream *)self)->file);
    if (at < 0) return -1;
    *position = (uint32_t)at;
    return 0;
}

static int32_t fileOpen(HostStream **newStream, uint32_t code, const void *name,
                        uint32_t flags) {
    const SiblingRequest *request;
    const char *bare;
    (void)flags;
    *newStream = NULL;
    /* Code 1 carries the name as the chart stored it, perhaps with a DOS
     * drive and folders: refused, so the filter asks again with code 9 and
     * the bare name, looked for beside the file the host opened.  Only a
     * code 9 request is a SiblingRequest: the code is checked before the
     * request is read.  A bare name holding a separator, or naming a
     * folder, would lead elsewhere. */
    if (code != HGF_OPEN_SIBLING || name == NULL) return -1;
    request = (const SiblingRequest *)name;
    bare = request->name;
    if (memchr(bare, '\0', sizeof request->name) == NULL || strchr(bare, '/') != NULL ||
        strcmp(bare, ".") == 0 || strcmp(bare, "..") == 0 || bare[0] == '\0')
        return -1;
    *newStream = (HostStream *)openFile(((FileStream *)request->base)->folder, bare);
    return *newStream != NULL ? 0 : -1;
}

/* A stream over folder/name (folder empty: name as given). */
static FileStream *openFile(const char *folder, const char *name) {
    FileStream *s = calloc(1, sizeof *s);
    char path[8192];
    const char *slash;
    if (s == NULL) return NULL;
    snprintf(path, sizeof path, "%s%s%s", folder, folder[0] != '\0' ? "/" : "", name);
    s->file = fopen(path, "rb");
    if (s->file == NULL) {
        free(s);
        return NULL;
    }
    slash = strrchr(path, '/');
    if (slash != NULL) snprintf(s->folder, sizeof s->folder, "%.*s", (int)(slash - path), path);
    else snprintf(s->folder, sizeof s->folder, ".");
    s->ops.close = fileClose;
    s->ops.read = fileRead;
    s->ops.seek = fileSeek;
    s->ops.tell = fileTell;
    s->ops.open = fileOpen;
    return s;
}

/* What the routines learn, per open file.  The user words are 32 bits and
 * cannot hold a pointer, so user word 1 is an index into this table. */
typedef struct Reading {
    int dataEnded;       /* break 2 seen: the file is done      */
    int sectionEnded;    /* break 3 seen: start the next section */
    unsigned sections;
    unsigned long items;
    char name[64];
} Reading;

static Reading readings[1];

static int32_t onBreak(int32_t code, int32_t zero, uint32_t user1, uint32_t user2) {
    Reading *r = &readings[user1];
    (void)zero; (void)user2;
    if (code == HGF_BREAK_DATA_END) r->dataEnded = 1;
    if (code == HGF_BREAK_SECTION) r->sectionEnded = 1;
    /* Non-zero to 2 and 3 makes the filter return at the end of each chart;
     * 0 to 3 would read the next chart on inside the same section.  0 to
     * 10 lets the read go on to the chart's end. */
    return code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION;
}

static void onSectionName(const char *name, uint32_t user1, uint32_t user2) {
    Reading *r = &readings[user1];
    (void)user2;
    snprintf(r->name, sizeof r->name, "%s", name);
}

static void onItem(int32_t id, int32_t size, const void *payload, uint32_t user1,
                   uint32_t user2) {
    (void)id; (void)size; (void)payload; (void)user2;
    ++readings[user1].items;
}

static void onSectionHeader(const void *header, uint32_t user1, uint32_t user2) {
    const SectionHeader *h = (const SectionHeader *)header;
    Reading *r = &readings[user1];
    (void)user2;
    printf("section %u \"%s\": %d,%d to %d,%d", r->sections, r->name, h->left, h->bottom,
           h->right, h->top);
}

int main(int argc, char **argv) {
    VwRtn table[HGF_RTN_TABLE_SIZE];
    void *library, *symbol, *proc, *handle = NULL;
    VwGetRtnsFn getRtns;
    HostStream *back = NULL;
    StreamOpenInfo info;
    FileStream *stream;
    Reading *r = &readings[0];
    unsigned long calls = 0;
    int status = 0;

    if (argc != 2) {
        fprintf(stderr, "usage: %s CHART\n", argv[0]);
        return 2;
    }
    library = dlopen(HGF_FILTER, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load %s: %s\n", HGF_FILTER, dlerror());
        return 3;
    }
    /* VwGetRtns is the one symbol looked up (copied, since ISO C has no
     * cast from an object pointer to a function pointer); the rest come
     * from its table, each cast back to its true type. */
    symbol = dlsym(library, "VwGetRtns");
    if (symbol == NULL) {
        fprintf(stderr, "%s: no VwGetRtns: %s\n", HGF_FILTER, dlerror());
        return 3;
    }
    memcpy(&getRtns, &symbol, sizeof getRtns);
    getRtns(table, HGF_RTN_TABLE_SIZE);
#define VW(index, type) ((type)table[index])

    stream = openFile("", argv[1]);
    if (stream == NULL) {
        perror(argv[1]);
        return 1;
    }

    proc = VW(HGF_RTN_ALLOC_PROC, VwAllocProcFn)();
    if (proc != NULL) VW(HGF_RTN_LOCAL_UP, VwLocalUpFn)(&stream->ops, &handle, proc);
    if (handle == NULL) {
        fprintf(stderr, "out of memory\n");
        return 1;
    }
    /* After VwLocalUp, which resets every routine slot. */
    VW(HGF_RTN_SET_SORTN, VwSetSoRtnFn)(HGF_SORTN_BREAK, (SoRtn)onBreak, proc);
    VW(HGF_RTN_SET_SORTN, VwSetSoRtnFn)(HGF_SORTN_SECTION_NAME, (SoRtn)onSectionName, proc);
    VW(HGF_RTN_SET_SORTN, VwSetSoRtnFn)(HGF_SORTN_SECTION_HEADER, (SoRtn)onSectionHeader, proc);
    VW(HGF_RTN_SET_SORTN, VwSetSoRtnFn)(HGF_SORTN_OBJECT_ITEM, (SoRtn)onItem, proc);
    VW(HGF_RTN_SET_SORTN, VwSetSoRtnFn)(HGF_SORTN_ATTRIBUTE_ITEM, (SoRtn)onItem, proc);
    VW(HGF_RTN_SET_USER, VwSetUserFn)(0, 0, proc);

    if (VW(HGF_RTN_STREAM_OPEN, VwStreamOpenFn)(handle, 0, NULL, &info, proc) != HGF_OK) {
        fprintf(stderr, "%s: not a chart file the filter reads\n", argv[1]);
        status = 1;
    } else {
        printf("%s: %s\n", argv[1], info.formatName);
        while (!r->dataEnded) {
            r->sectionEnded = 0;
            r->items = 0;
            r->name[0] = '\0';
            ++r->sections;
            VW(HGF_RTN_STREAM_SECTION, VwStreamCallFn)(handle, proc);
            /* A read that returns without break 2 or 3 is called again.  The
             * bound is a host's own guard against a file it cannot finish. */
            while (!r->dataEnded && !r->sectionEnded && ++calls <= 1000000)
                VW(HGF_RTN_STREAM_READ, VwStreamCallFn)(handle, proc);
            printf(", %lu items\n", r->items);
            if (calls > 1000000) {
                fprintf(stderr, "%s: gave up reading\n", argv[1]);
                status = 1;
                break;
            }
        }
        printf("%u sections\n", r->sections);
    }
    VW(HGF_RTN_LOCAL_DOWN, VwLocalDownFn)(handle, &back);
    VW(HGF_RTN_FREE_PROC, VwFreeProcFn)(proc);
    back->close(back);
    dlclose(library);
    return status;
}
