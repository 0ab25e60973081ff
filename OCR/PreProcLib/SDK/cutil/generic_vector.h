// GenericVector: the engine's growable array (4 entries first, then
// doubling), with an optional clear callback run on every element and status
// returns instead of exceptions.
#ifndef ENGINE_GENERIC_VECTOR_H
#define ENGINE_GENERIC_VECTOR_H

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

template <typename T>
class GenericVector {
 public:
  typedef void (*CLEAR_CALLBACK)(T element);
  typedef int (*COMPARE_CALLBACK)(const T* a, const T* b);

  GenericVector() = default;
  GenericVector(const GenericVector&) = delete;
  GenericVector& operator=(const GenericVector&) = delete;
  virtual ~GenericVector() { clear(); }

  virtual void clear() {
    if (data_) {
      if (clear_cb_)
        for (int i = 0; i < size_used_; ++i) clear_cb_(data_[i]);
      free(data_);
      data_ = nullptr;
      size_used_ = size_reserved_ = 0;
    }
    clear_cb_ = nullptr;
    compare_cb_ = nullptr;
  }

  // 1, or 2 when the storage cannot grow (the vector is then unchanged).
  int reserve(int size) {
    if (size <= size_reserved_) return 1;
    T* grown = static_cast<T*>(malloc(sizeof(T) * static_cast<size_t>(size)));
    if (!grown) return 2;
    if (size_used_) memcpy(static_cast<void*>(grown), data_, sizeof(T) * size_used_);
    free(data_);
    data_ = grown;
    size_reserved_ = size;
    return 1;
  }

  int push_back(T element, int* index = nullptr) {
    if (size_used_ == size_reserved_) {
      if (size_reserved_ > INT_MAX / 2) return 2;
      int status = reserve(size_reserved_ == 0 ? 4 : size_reserved_ * 2);
      if (status != 1) return status;
    }
    data_[size_used_] = element;
    if (index) *index = size_used_;
    ++size_used_;
    return 1;
  }

  // Drops the elements from size on (no clear callback, storage kept).
  void truncate(int size) {
    if (size >= 0 && size < size_used_) size_used_ = size;
  }
  int size() const { return size_used_; }
  int size_reserved() const { return size_reserved_; }
  bool empty() const { return size_used_ == 0; }
  T& operator[](int index) { return data_[index]; }
  const T& operator[](int index) const { return data_[index]; }
  T& get(int index) { return data_[index]; }
  void set_clear_callback(CLEAR_CALLBACK cb) { clear_cb_ = cb; }
  void set_compare_callback(COMPARE_CALLBACK cb) { compare_cb_ = cb; }

 private:
  int size_used_ = 0;
  int size_reserved_ = 0;
  T* data_ = nullptr;
  CLEAR_CALLBACK clear_cb_ = nullptr;
  COMPARE_CALLBACK compare_cb_ = nullptr;
};

#endif
