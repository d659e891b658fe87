/*
 * Points the message slots at the base text and releases caught exceptions.
 */
#include "KUVException_Impl.h"

KUVException_Impl::KUVException_Impl(const char* msg) : JException(msg ? msg : "General KUV exception.") {
    text = messageText();
}

extern "C" void DeleteKUVException(KUVException* exception) {
    if (exception) exception->release();
}
