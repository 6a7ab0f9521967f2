#pragma once
// Control interface of the card-reader simulator library (tvsim_idcard). The
// test opens the library the code under test loads (dlopen of the same path
// gives the same instance) and drives it with these calls.
//
//   tvsim_idcard_reset()                      a reader with no card, every call answering 1
//   tvsim_idcard_set("name", "张三")          card fields (UTF-8, stored as GBK in their slots):
//                                             name sex nation birth(yyyymmdd) address id issuer
//   tvsim_idcard_set("auth", "0,0,1")         Authenticate's answers in turn, the last one repeating
//                                             (always 0 while no card is placed)
//   tvsim_idcard_set("init", "0")             InitComm's answer ("0": reader absent)
//   tvsim_idcard_set("read", "0")             ReadBaseMsg's answer
//   tvsim_idcard_set("close", "0")            CloseComm's answer
//   tvsim_idcard_set("raw", "e5bca0...")      the message buffer as hex (bad data), in place of the fields
//   tvsim_idcard_set("photo_dir", "/tmp/x/")  ReadBaseMsg writes a 102 x 126 photo.bmp there ("" none)
//   tvsim_idcard_set("photo_colour", "ff0000") the photo's colour (rrggbb)
//   tvsim_idcard_log()                        the calls so far: "InitComm(1001) Authenticate CloseComm ..."
extern "C" {
typedef void (*tvsim_idcard_reset_fn)(void);
typedef void (*tvsim_idcard_set_fn)(const char* key, const char* value);
typedef const char* (*tvsim_idcard_log_fn)(void);
}
