/* The header checks of a candidate module, on its bytes: an ELF or PE
 * image of this host's kind whose load segments lie inside the file and
 * which exports the five names as functions. */
#ifndef KVH_IMAGE_CHECK_H
#define KVH_IMAGE_CHECK_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0, or -1 with why in error. */
int kvh_check_elf(const unsigned char *image, size_t size, char *error, size_t error_size);
int kvh_check_pe(const unsigned char *image, size_t size, char *error, size_t error_size);

#ifdef __cplusplus
}
#endif

#endif
