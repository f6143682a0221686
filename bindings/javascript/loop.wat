;; A host's loop over many temperatures, run inside WebAssembly: the
;; package's functions of typed arrays call the exports of kavendil.wasm from
;; here, one call a value as a C host does, instead of crossing from
;; JavaScript into WebAssembly once a value. It imports kavendil.wasm's memory
;; and exports; it has no memory, stack or data of its own.
;;
;; Each export of this module is the loop over the export of kavendil.wasm of
;; the same name (a direct call: an indirect one through a table costs about
;; half as much again per value). For each of `count` temperatures at `t` it
;; stores the temperature in X(1) at `x` and calls the export with N at `n`,
;; the positions at `idx` and IOUT (= 1) at `iout`, the result stored at the
;; next cell from `y`.
(module
  (type $routine (func (param i32 i32 i32 i32 i32 i32 i32)))
  (import "kavendil" "memory" (memory 0))
  (import "kavendil" "XT48IF_PUGENTHM" (func $XT48IF_PUGENTHM (type $routine)))
  (import "kavendil" "XT48IF_PUGHCAPM" (func $XT48IF_PUGHCAPM (type $routine)))
  (import "kavendil" "XT48IF_PUGHCAPMCV" (func $XT48IF_PUGHCAPMCV (type $routine)))
  (import "kavendil" "XT48IF_PUGVISC" (func $XT48IF_PUGVISC (type $routine)))

  (func (export "XT48IF_PUGENTHM")
        (param $x i32) (param $n i32) (param $idx i32) (param $iout i32)
        (param $t i32) (param $y i32) (param $count i32)
    (local $end i32)
    (local.set $end (i32.add (local.get $t) (i32.shl (local.get $count) (i32.const 3))))
    (block $done
      (br_if $done (i32.ge_u (local.get $t) (local.get $end)))
      (loop $next
        (f64.store (local.get $x) (f64.load (local.get $t)))
        (call $XT48IF_PUGENTHM
          (local.get $x) (local.get $n) (local.get $y) (i32.const 0)
          (local.get $idx) (local.get $iout) (i32.const 0))
        (local.set $t (i32.add (local.get $t) (i32.const 8)))
        (local.set $y (i32.add (local.get $y) (i32.const 8)))
        (br_if $next (i32.lt_u (local.get $t) (local.get $end))))))

  (func (export "XT48IF_PUGHCAPM")
        (param $x i32) (param $n i32) (param $idx i32) (param $iout i32)
        (param $t i32) (param $y i32) (param $count i32)
    (local $end i32)
    (local.set $end (i32.add (local.get $t) (i32.shl (local.get $count) (i32.const 3))))
    (block $done
      (br_if $done (i32.ge_u (local.get $t) (local.get $end)))
      (loop $next
        (f64.store (local.get $x) (f64.load (local.get $t)))
        (call $XT48IF_PUGHCAPM
          (local.get $x) (local.get $n) (local.get $y) (i32.const 0)
          (local.get $idx) (local.get $iout) (i32.const 0))
        (local.set $t (i32.add (local.get $t) (i32.const 8)))
        (local.set $y (i32.add (local.get $y) (i32.const 8)))
        (br_if $next (i32.lt_u (local.get $t) (local.get $end))))))

  (func (export "XT48IF_PUGHCAPMCV")
        (param $x i32) (param $n i32) (param $idx i32) (param $iout i32)
        (param $t i32) (param $y i32) (param $count i32)
    (local $end i32)
    (local.set $end (i32.add (local.get $t) (i32.shl (local.get $count) (i32.const 3))))
    (block $done
      (br_if $done (i32.ge_u (local.get $t) (local.get $end)))
      (loop $next
        (f64.store (local.get $x) (f64.load (local.get $t)))
        (call $XT48IF_PUGHCAPMCV
          (local.get $x) (local.get $n) (local.get $y) (i32.const 0)
          (local.get $idx) (local.get $iout) (i32.const 0))
        (local.set $t (i32.add (local.get $t) (i32.const 8)))
        (local.set $y (i32.add (local.get $y) (i32.const 8)))
        (br_if $next (i32.lt_u (local.get $t) (local.get $end))))))

  (func (export "XT48IF_PUGVISC")
        (param $x i32) (param $n i32) (param $idx i32) (param $iout i32)
        (param $t i32) (param $y i32) (param $count i32)
    (local $end i32)
    (local.set $end (i32.add (local.get $t) (i32.shl (local.get $count) (i32.const 3))))
    (block $done
      (br_if $done (i32.ge_u (local.get $t) (local.get $end)))
      (loop $next
        (f64.store (local.get $x) (f64.load (local.get $t)))
        (call $XT48IF_PUGVISC
          (local.get $x) (local.get $n) (local.get $y) (i32.const 0)
          (local.get $idx) (local.get $iout) (i32.const 0))
        (local.set $t (i32.add (local.get $t) (i32.const 8)))
        (local.set $y (i32.add (local.get $y) (i32.const 8)))
        (br_if $next (i32.lt_u (local.get $t) (local.get $end))))))
)
