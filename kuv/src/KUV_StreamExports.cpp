// The text-file and string streams, and the exports that make and delete every
// kind of stream. A creation export answers null when the stream cannot be had,
// and refuses a null path, file or text.
#include "KUV_Streams.h"
#include <new>

namespace {
const char kNoFile[] = "FileInputStream. Cannot open file.";
const char kNoOutput[] = "FileOutputStream. Cannot open file.";

JInputStream* openIn(const char* path) {
    if (!path) kuvThrow<KUVIOException_Impl>(kNoFile);
    JPointer<JString> p(new JString(path));
    return kuvConvertIO([&] { return static_cast<JInputStream*>(new FileInputStream(p.get())); });
}

JOutputStream* openOut(const char* path, bool append) {
    if (!path) kuvThrow<KUVIOException_Impl>(kNoOutput);
    JPointer<JString> p(new JString(path));
    return kuvConvertIO([&] { return static_cast<JOutputStream*>(new FileOutputStream(p.get(), append)); });
}

JInputStream* borrowIn(FILE* f) {
    if (!f) kuvThrow<KUVIOException_Impl>(kNoFile);
    return new FileInputStream(f);
}

JOutputStream* borrowOut(FILE* f) {
    if (!f) kuvThrow<KUVIOException_Impl>(kNoOutput);
    return new FileOutputStream(f);
}

// Makes a stream over a byte stream it takes over; null when memory runs out.
template <class S, class B>
S* over(B* source) {
    JPointer<B> hold(source);
    try {
        return new S(source);
    } catch (std::bad_alloc&) {
        return nullptr;
    }
}
}  // namespace

KUVTextInputStream_Impl::KUVTextInputStream_Impl(JInputStream* source) {
    JPointer<BinaryDataInput> d(new BinaryDataInput(source, 1));
    reader = new KUVASCIIInputStream_Impl(d.get());
}

KUVStringInputStream_Impl::KUVStringInputStream_Impl(const char* t, int length) : text(t) {
    JPointer<StringReader> r(new StringReader(t, length));
    JPointer<BinaryDataInput> d(new BinaryDataInput(r.get(), 1));
    reader = new KUVASCIIInputStream_Impl(d.get());
}

KUVTextOutputStream_Impl::KUVTextOutputStream_Impl(JOutputStream* file) {
    JPointer<BinaryDataOutput> d(new BinaryDataOutput(file, 1));
    writer = new KUVASCIIOutputStream_Impl(d.get());
}

KUVStringOutputStream_Impl::KUVStringOutputStream_Impl() : strings(new StringWriter()) {
    JPointer<BinaryDataOutput> d(new BinaryDataOutput(strings.get(), 1));
    writer = new KUVASCIIOutputStream_Impl(d.get());
}

KUVBinaryInputStream* CreateKUVBinaryInputStream(FILE* file) { return over<KUVBinaryInputStream_Impl>(borrowIn(file)); }
KUVBinaryInputStream* CreateKUVBinaryInputStream(const char* path) { return over<KUVBinaryInputStream_Impl>(openIn(path)); }
KUVBinaryOutputStream* CreateKUVBinaryOutputStream(FILE* file) {
    return over<KUVBinaryOutputStream_Impl>(borrowOut(file));
}
KUVBinaryOutputStream* CreateKUVBinaryOutputStream(const char* path) {
    return over<KUVBinaryOutputStream_Impl>(openOut(path, false));
}
KUVTextInputStream* CreateKUVTextInputStream(FILE* file) { return over<KUVTextInputStream_Impl>(borrowIn(file)); }
KUVTextInputStream* CreateKUVTextInputStream(const char* path) { return over<KUVTextInputStream_Impl>(openIn(path)); }
KUVTextOutputStream* CreateKUVTextOutputStream(FILE* file) { return over<KUVTextOutputStream_Impl>(borrowOut(file)); }
KUVTextOutputStream* CreateKUVTextOutputStream(const char* path, bool append) {
    return over<KUVTextOutputStream_Impl>(openOut(path, append));
}

KUVStringInputStream* CreateKUVStringInputStream(const char* text, int length) {
    if (!text || length == 0 || length < -1) kuvThrow<KUVIOException_Impl>("General KUV exception.");
    return new (std::nothrow) KUVStringInputStream_Impl(text, length);
}

KUVStringOutputStream* CreateKUVStringOutputStream() { return new (std::nothrow) KUVStringOutputStream_Impl(); }

extern "C" void DeleteKUVInputStream(KUVInputStream* stream) {
    if (stream) stream->release();
}

extern "C" void DeleteKUVOutputStream(KUVOutputStream* stream) {
    if (stream) stream->release();
}
