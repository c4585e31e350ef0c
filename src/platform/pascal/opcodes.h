#pragma once
// Every instruction of the VM: name, number of operands, stack effect
// (pops - pushes is not fixed for the calls, marked 99). Code is a vector of
// int32: the opcode followed by its operands.

#include <cstdint>

namespace kestro::pascal {

#define KESTRO_PASCAL_OPCODES(X) \
    X(NOP, 0, 0)                                                          \
    X(LINE, 1, 0)       /* pos: statement start, runs the line hook */     \
    X(PUSHI, 1, 1)      /* imm */                                          \
    X(PUSHK, 1, 1)      /* constant index */                               \
    X(PUSHE, 0, 1)      /* Unassigned */                                   \
    X(PUSHNULL, 0, 1)                                                      \
    X(PUSHX, 1, 1)      /* extern constant or object */                    \
    X(POP, 0, -1)                                                          \
    X(DUP, 0, 1)                                                           \
    X(LDL, 1, 1) X(STL, 1, -1) X(LDG, 1, 1) X(STG, 1, -1)                   \
    X(LDU, 2, 1) X(STU, 2, -1)  /* depth, slot */                          \
    X(LDLN, 1, 1) X(STLN, 1, -1) X(LDGN, 1, 1) X(STGN, 1, -1) /* of a number type */ \
    X(ADDTOL, 2, -1) X(ADDTOG, 2, -1)  /* slot, wrap to 32 bits: v := v + top */ \
    X(MOVLN, 2, 0)      /* to slot, from slot: a number local := another */ \
    X(LDLR, 1, 1) X(STLR, 1, -1) X(LDUR, 2, 1) X(STUR, 2, -1)               \
    X(REFL, 1, 1) X(REFG, 1, 1) X(REFU, 2, 1)                               \
    X(APPL, 1, -1) X(APPG, 1, -1) X(APPLR, 1, -1) /* s := s + top, in place */ \
    X(ADDI, 0, -1) X(SUBI, 0, -1) X(MULI, 0, -1) X(DIVI, 0, -1) X(MODI, 0, -1) \
    X(ADDL, 0, -1) X(SUBL, 0, -1) X(MULL, 0, -1) X(DIVL, 0, -1) X(MODL, 0, -1) \
    X(ADDF, 0, -1) X(SUBF, 0, -1) X(MULF, 0, -1) X(DIVF, 0, -1)             \
    X(ADDS, 0, -1)                                                         \
    X(ADDV, 0, -1) X(SUBV, 0, -1) X(MULV, 0, -1) X(DIVV, 0, -1) X(IDIVV, 0, -1) X(MODV, 0, -1) \
    X(NEGI, 0, 0) X(NEGL, 0, 0) X(NEGF, 0, 0) X(NEGV, 0, 0)                 \
    X(NOTB, 0, 0) X(NOTI, 0, 0) X(NOTV, 0, 0)                               \
    X(ANDI, 0, -1) X(ORI, 0, -1) X(XORI, 0, -1) X(SHLI, 0, -1) X(SHRI, 0, -1) X(SHRI32, 0, -1) \
    X(ANDNOT, 0, -1)    /* set difference */                               \
    X(ANDV, 0, -1) X(ORV, 0, -1) X(XORV, 0, -1)                            \
    X(WRAP32, 0, 0)                                                        \
    X(CMPI, 1, -1) X(CMPF, 1, -1) X(CMPS, 1, -1) X(CMPV, 1, -1) /* cond */  \
    X(INSET, 0, -1)     /* bit n of a mask */                              \
    X(INMASK, 0, -1)    /* mask and item <> 0 */                           \
    X(BIT, 0, 0)        /* 1 shl n */                                      \
    X(I2F, 0, 0) X(C2S, 0, 0) X(S2C, 0, 0)                                  \
    X(TOINT, 0, 0) X(TOI64, 0, 0) X(TOFLT, 0, 0) X(TOSTR, 0, 0) X(TOBOOL, 0, 0) \
    X(TOCURR, 0, 0) X(TODATE, 0, 0) X(TOCHAR, 0, 0) X(TOVAR, 0, 0)          \
    X(JMP, 1, 0) X(JF, 1, -1) X(JT, 1, -1)                                  \
    X(JFK, 1, 0) X(JTK, 1, 0)  /* keep the value when jumping */           \
    X(FORL, 3, 0) X(FORG, 3, 0)  /* var, end, target, step in sign of op */ \
    X(FORLD, 3, 0) X(FORGD, 3, 0)                                          \
    X(CALL, 2, 99)      /* function, args */                               \
    X(CALLN, 2, 99)     /* extern function, args */                        \
    X(RET, 0, 0)                                                           \
    X(LDIDX, 0, -1) X(LDSIDX, 0, -1) X(LDIDXV, 0, -1)                       \
    X(STPATH, 5, 99)    /* root kind, slot, depth, index count, detach mask */ \
    X(SETLEN, 2, 99)    /* dims, zero constant */                          \
    X(LEN, 0, 0) X(HIGH, 0, 0) X(LOW, 0, 0)                                 \
    X(MKARR, 1, 99)     /* count: [a, b, c] */                             \
    X(GETM, 2, 0) X(SETM, 2, -2) X(CALLM, 3, 99) /* name, static class */  \
    X(IGETM, 3, 99) X(ISETM, 3, 99)                                        \
    X(ISCLS, 1, 0)      /* class name constant */                          \
    X(ASCLS, 1, 0)                                                         \
    X(HOSTREF, 1, 1)    /* reference resolved by the host */               \
    X(TRY, 1, 0)        /* handler target */                               \
    X(ENDTRY, 0, 0)                                                        \
    X(RAISE, 0, -1)                                                        \
    X(EXCIS, 1, 0)      /* exception matches class constant */             \
    X(EXCGET, 1, 0)     /* 0 message, 1 class name */                      \
    X(NEWEXC, 1, 0)     /* class constant; message on the stack */        \
    X(UNDER, 1, 0)      /* applies a conversion to the value below the top */ \
    X(ADDIK, 1, 0) X(ADDLK, 1, 0)  /* constant right operand */             \
    X(MODIK, 3, 0)      /* constant, its reciprocal's low and high halves */ \
    X(MODIKSTL, 4, -1)  /* as MODIK, then slot: an Integer local := top mod constant */ \
    X(CMPIK, 2, 0)      /* cond, constant */                                \
    X(JNCMPI, 2, -2)    /* cond, target: jump unless the comparison holds */ \
    X(JNCMPIK, 3, -1)   /* cond, constant, target */                        \
    X(LDLADDIK, 2, 1)   /* slot, constant: an Integer local plus a constant */ \
    X(ADDILL, 2, 1)     /* slot, slot: the sum of two Integer locals */    \
    X(JNCMPLK, 4, 0)    /* slot, cond, constant, target: compare an Integer local */ \
    X(ADDIGG, 2, 1) X(MODIKSTG, 4, -1) X(LDGADDIK, 2, 1) X(JNCMPGK, 4, 0) X(MOVGN, 2, 0) /* as the local forms, of program variables */ \
    X(LDIDXL, 1, 0) X(LDIDXG, 1, 0)     /* element of an array variable */ \
    X(LDSIDXL, 1, 0) X(LDSIDXG, 1, 0)   /* character of a string variable */ \
    X(STIDXL, 2, -2) X(STIDXG, 2, -2)   /* array variable [index] := value; detach */ \
    X(NARROW, 1, 0)     /* bits: 8, 16, 32 unsigned; -8, -16 signed */     \
    X(MASKREL, 1, -1)   /* cond: =, <>, <= (subset), >= of two masks */   \
    X(WIDEN, 0, 0)      /* mask -> wide set */                            \
    X(WSETELEM, 1, -1)  /* 0 include, 1 exclude: wide set, item */        \
    X(WSETRANGE, 0, -2) /* wide set, lo, hi: items lo..hi added */        \
    X(WSETOP, 1, -1)    /* 0 union, 1 difference, 2 intersection */       \
    X(WSETREL, 1, -1)   /* cond, as MASKREL */                            \
    X(WSETIN, 0, -1)    /* item, wide set */                              \
    X(REBASE, 1, 0)     /* array given the low bound of a constant */     \
    X(ASSIGNED, 0, 0)   /* a reference, procedure or object is not nil */   \
    X(CALLP, 2, 99)     /* arguments, 1 for a function: calls the procedural value on top */ \
    X(HASM, 1, 0)       /* name constant: whether the object on top has that member */ \
    X(FMT, 1, 99)       /* 1 width, 2 decimals, 4 a Char, 8 a Boolean: the text Write makes */ \
    X(ARRCOPY, 1, 99)   /* arguments: Copy of a dynamic array */          \
    X(EXCSET, 0, -2)    /* exception, text: the text becomes its message */ \
    X(ORDV, 0, 0)       /* Ord of a variant: a Boolean's is 0 or 1 */         \
    X(EACHV, 3, 99)     /* 0 first, 1 last, 2 item; name, class: for-in over a variant (array, text, object's lines) */

enum Op : std::int32_t {
#define X(name, n, eff) OP_##name,
    KESTRO_PASCAL_OPCODES(X)
#undef X
    OP_COUNT
};

struct OpInfo { const char* name; int operands; int effect; };

inline const OpInfo& opInfo(int op)
{
    static const OpInfo table[] = {
#define X(name, n, eff) { #name, n, eff },
        KESTRO_PASCAL_OPCODES(X)
#undef X
    };
    return table[op];
}

// The operand of an instruction that holds a code offset, or -1.
inline int jumpOperand(int op)
{
    switch (op) {
    case OP_JMP: case OP_JF: case OP_JT: case OP_JFK: case OP_JTK: case OP_TRY: return 0;
    case OP_JNCMPI: return 1;
    case OP_FORL: case OP_FORLD: case OP_FORG: case OP_FORGD: case OP_JNCMPIK: return 2;
    case OP_JNCMPLK: case OP_JNCMPGK: return 3;
    default: return -1;
    }
}

// Conditions of the CMP* instructions.
enum Cond : std::int32_t { C_EQ, C_NE, C_LT, C_LE, C_GT, C_GE };

} // namespace kestro::pascal
