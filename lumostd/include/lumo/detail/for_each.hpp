#pragma once
// LUMO_FOR_EACH_(m, a, b, c) expands to m(a), m(b), m(c): a list of up to 256
// arguments, by rescanning.  An argument in parentheses is passed to m with
// them, so m can tell (LUMO_IS_PAREN_) a plain name from a (name, extra) pair.
#define LUMO_FOR_EACH_(m, ...) __VA_OPT__(LUMO_EXPAND_(LUMO_FOR_EACH_HELPER_(m, __VA_ARGS__)))
#define LUMO_FOR_EACH_HELPER_(m, a, ...) m(a) __VA_OPT__(, LUMO_FOR_EACH_AGAIN_ LUMO_PARENS_(m, __VA_ARGS__))
#define LUMO_FOR_EACH_AGAIN_() LUMO_FOR_EACH_HELPER_
#define LUMO_PARENS_ ()
#define LUMO_EXPAND_(...) LUMO_EXPAND3_(LUMO_EXPAND3_(LUMO_EXPAND3_(LUMO_EXPAND3_(__VA_ARGS__))))
#define LUMO_EXPAND3_(...) LUMO_EXPAND2_(LUMO_EXPAND2_(LUMO_EXPAND2_(LUMO_EXPAND2_(__VA_ARGS__))))
#define LUMO_EXPAND2_(...) LUMO_EXPAND1_(LUMO_EXPAND1_(LUMO_EXPAND1_(LUMO_EXPAND1_(__VA_ARGS__))))
#define LUMO_EXPAND1_(...) __VA_ARGS__

// 1 when x is parenthesised, else 0.
#define LUMO_IS_PAREN_(x) LUMO_SECOND_(LUMO_IS_PAREN_PROBE_ x, 0, ~)
#define LUMO_IS_PAREN_PROBE_(...) ~, 1
#define LUMO_SECOND_(...) LUMO_SECOND_I_(__VA_ARGS__)
#define LUMO_SECOND_I_(a, b, ...) b
#define LUMO_CAT_(a, b) LUMO_CAT_I_(a, b)
#define LUMO_CAT_I_(a, b) a##b
