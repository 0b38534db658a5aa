#pragma once
// Many short texts kept in one buffer, each named by where it lies: the keys that a streamed reading must remember
// of every record (a task's UID for the cost-scale check, for the lags given as percentages) cost their own bytes
// and eight more, not a std::string of 32 and a node of a hash map each.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TestiCompatti {
 public:
  using Rif = uint64_t;  // offset in the high half, length in the low half

  Rif aggiungi(std::string_view t) {
    const Rif r = static_cast<Rif>(buf_.size()) << 32 | static_cast<uint32_t>(t.size());
    buf_.append(t);
    return r;
  }
  [[nodiscard]] std::string_view operator[](Rif r) const {
    return std::string_view(buf_).substr(static_cast<std::size_t>(r >> 32), static_cast<std::size_t>(r & 0xFFFFFFFF));
  }

  // Sorts `voci` (pairs whose `.first` is a Rif) by text, keeping the order of equal texts.
  template <class Voce>
  void ordina(std::vector<Voce>& voci) const {
    std::stable_sort(voci.begin(), voci.end(),
                     [&](const Voce& a, const Voce& b) { return (*this)[a.first] < (*this)[b.first]; });
  }
  // The entries of sorted `voci` whose text is `t`, in their original order.
  template <class Voce>
  [[nodiscard]] std::pair<typename std::vector<Voce>::const_iterator, typename std::vector<Voce>::const_iterator>
  uguali(const std::vector<Voce>& voci, std::string_view t) const {
    auto a = std::lower_bound(voci.begin(), voci.end(), t,
                              [&](const Voce& v, std::string_view x) { return (*this)[v.first] < x; });
    auto b =
        std::upper_bound(a, voci.end(), t, [&](std::string_view x, const Voce& v) { return x < (*this)[v.first]; });
    return {a, b};
  }

 private:
  std::string buf_;
};
