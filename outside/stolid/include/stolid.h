// stolid: the file-access library's byte streams on files.
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Open modes of bfOpenFile.
enum {
    BF_MODE_READ = 0,   // an existing file, from its start
    BF_MODE_WRITE = 4,  // creates the file or replaces its contents
};

typedef struct StolidStream StolidStream;

// Opens a stream on the file; NULL when it cannot be opened (or made). A writing
// stream writes a temporary file beside the destination; bfDestroy moves it over
// the destination, so the previous file stays intact until the stream is closed,
// and stays intact for good when a write failed.
StolidStream* bfOpenFile(const char* name, int32_t mode);
// Bytes read or written (0 on end of file, error, a NULL stream or a wrong mode).
int32_t bfRead(StolidStream* stream, void* buffer, int32_t count);
int32_t bfWrite(StolidStream* stream, const void* buffer, int32_t count);
// Closes and frees the stream (NULL is ignored).
void bfDestroy(StolidStream* stream);

#ifdef __cplusplus
}
#endif
