#pragma once
// Plain-record JSON mapping for local storage, configuration and written records: members named like
// the fields, in declaration order when written (also into nlohmann::ordered_json), missing members
// leave the field at its default, unknown members are ignored.
//
//   struct UserBaseData { std::string uuid; int total = 0; };
//   NUVEL_JSON_RECORD(UserBaseData, uuid, total)   // at namespace scope, next to the record
//
// Records that use nlohmann's own NLOHMANN_DEFINE_TYPE_* macros work with local storage too; they are
// written with their members in name order.
#include <type_traits>

#include <nlohmann/json.hpp>

#define NUVEL_JSON_RECORD(Type, ...)                                                                              \
    template <class BasicJsonType,                                                                                \
              std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>                   \
    void to_json(BasicJsonType& nlohmann_json_j, const Type& nlohmann_json_t) {                                   \
        nlohmann_json_j = BasicJsonType::object();                                                                \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                                  \
    }                                                                                                             \
    template <class BasicJsonType,                                                                                \
              std::enable_if_t<nlohmann::detail::is_basic_json<BasicJsonType>::value, int> = 0>                   \
    void from_json(const BasicJsonType& nlohmann_json_j, Type& nlohmann_json_t) {                                 \
        const Type nlohmann_json_default_obj{};                                                                   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM_WITH_DEFAULT, __VA_ARGS__))                   \
    }
