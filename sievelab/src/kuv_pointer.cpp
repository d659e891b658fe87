/*
 * Emits the code of the KUVPointer instantiations that the header declares extern, once each.
 */
#include "kuv_pointer.h"

template class KUVPointer<MetaKuv>;
template class KUVPointer<MetaKuvDescriptor>;
template class KUVPointer<KUV_Struct>;
template class KUVPointer<MetaKuvVarDescriptor>;
template class KUVPointer<KUV_Array>;
template class KUVPointer<KUV>;
template class KUVPointer<StringEnumeration>;
