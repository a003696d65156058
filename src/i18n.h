// i18n.h -- the table of every text the game shows, by index
#ifndef I18N_H
#define I18N_H

const int kTextsPerLanguage = 107;  // entries of one language block
const int kLanguages = 1;           // English only

// Entry k of language L is translation[L * kTextsPerLanguage + k]; 13, 70, 81 and 105 are
// printf formats with one int ("%02d").
extern const char *const translation[kLanguages * kTextsPerLanguage];
extern int lang_id;                 // language block in use, always 0

#endif
