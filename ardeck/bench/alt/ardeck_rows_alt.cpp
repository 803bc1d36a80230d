// The library's rows once more, compiled with the other engine into their own
// namespace, so that both engines are measured in one run of one binary.
#include "../ardeck_rows.cpp"
