// Where the fields of an Extended Module file lie, as the format's tracker
// writes them: little-endian, the song header at fixed places from the start
// of the file, then each pattern (header and packed cells), then each
// instrument (header, its sample headers, their data). Offsets of the song
// header count from the start of the file; those of a pattern, instrument or
// sample header from the start of that header. The loader and xmcheck both
// read the file through these names, so the two cannot disagree on a place.
#pragma once

#include <cstdint>

// ---- Song header ----
constexpr char XM_SIGNATURE[] = "Extended Module: ";
constexpr int32_t XM_SIGNATURE_LENGTH = 17;
// The header size (u32) counts from this field itself, so the first pattern
// starts at XM_HEADER_SIZE_AT + header size.
constexpr int32_t XM_HEADER_SIZE_AT = 60;
constexpr int32_t XM_SONG_LENGTH_AT = 64; // u16
constexpr int32_t XM_RESTART_AT = 66;     // u16
constexpr int32_t XM_CHANNELS_AT = 68;    // u16
constexpr int32_t XM_PATTERNS_AT = 70;    // u16
constexpr int32_t XM_INSTRUMENTS_AT = 72; // u16
constexpr int32_t XM_FLAGS_AT = 74;       // u16, bit 0: linear frequency table
constexpr int32_t XM_SPEED_AT = 76;       // u16
constexpr int32_t XM_BPM_AT = 78;         // u16
constexpr int32_t XM_ORDERS_AT = 80;      // one pattern number a byte
constexpr int32_t XM_ORDERS_SIZE = 256;
// The least header size that reaches the order table: a smaller one is
// taken as this.
constexpr int32_t XM_HEADER_SIZE_LEAST = XM_ORDERS_AT - XM_HEADER_SIZE_AT;

// ---- Pattern header, then the packed cells ----
constexpr int32_t XM_PATTERN_HEADER_LENGTH_AT = 0; // u32, not used: the header is read as 9 bytes
constexpr int32_t XM_PATTERN_PACKING_AT = 4;       // u8, always 0
constexpr int32_t XM_PATTERN_ROWS_AT = 5;          // u16
constexpr int32_t XM_PATTERN_PACKED_SIZE_AT = 7;   // u16, 0 for a pattern of empty rows
constexpr int32_t XM_PATTERN_HEADER_SIZE = 9;
// A cell is note, instrument, volume column, effect type, effect parameter.
// A first byte with the top bit set is a mask: bit f says field f follows;
// any other first byte is the note, and the four other fields follow.
constexpr int32_t XM_CELL_FIELDS = 5;
constexpr uint8_t XM_CELL_PACKED = 0x80;

// ---- Instrument header ----
constexpr int32_t XM_INSTRUMENT_SIZE_AT = 0; // u32, the header's size in bytes
constexpr int32_t XM_INSTRUMENT_NAME_AT = 4; // 22 bytes
constexpr int32_t XM_INSTRUMENT_TYPE_AT = 26;
constexpr int32_t XM_INSTRUMENT_SAMPLES_AT = 27; // u16, the sample count
// The fields from here on are there only in an instrument with samples.
constexpr int32_t XM_INSTRUMENT_SAMPLE_HEADER_SIZE_AT = 29; // u32, not used: a sample header is 40 bytes
constexpr int32_t XM_INSTRUMENT_KEYMAP_AT = 33;             // one sample slot a note
constexpr int32_t XM_INSTRUMENT_KEYMAP_SIZE = 96;
constexpr int32_t XM_INSTRUMENT_VOLUME_ENVELOPE_AT = 129;  // 12 points
constexpr int32_t XM_INSTRUMENT_PANNING_ENVELOPE_AT = 177; // 12 points
constexpr int32_t XM_ENVELOPE_POINTS = 12;
constexpr int32_t XM_ENVELOPE_POINT_SIZE = 4; // u16 position, u16 value
constexpr int32_t XM_INSTRUMENT_VOLUME_POINTS_AT = 225;
constexpr int32_t XM_INSTRUMENT_PANNING_POINTS_AT = 226;
constexpr int32_t XM_INSTRUMENT_VOLUME_SUSTAIN_AT = 227;
constexpr int32_t XM_INSTRUMENT_VOLUME_LOOP_START_AT = 228;
constexpr int32_t XM_INSTRUMENT_VOLUME_LOOP_END_AT = 229;
constexpr int32_t XM_INSTRUMENT_PANNING_SUSTAIN_AT = 230;
constexpr int32_t XM_INSTRUMENT_PANNING_LOOP_START_AT = 231;
constexpr int32_t XM_INSTRUMENT_PANNING_LOOP_END_AT = 232;
constexpr int32_t XM_INSTRUMENT_VOLUME_TYPE_AT = 233;  // envelope bits, XM_ENVELOPE_*
constexpr int32_t XM_INSTRUMENT_PANNING_TYPE_AT = 234; // envelope bits, XM_ENVELOPE_*
constexpr int32_t XM_INSTRUMENT_VIBRATO_TYPE_AT = 235;
constexpr int32_t XM_INSTRUMENT_VIBRATO_SWEEP_AT = 236;
constexpr int32_t XM_INSTRUMENT_VIBRATO_DEPTH_AT = 237;
constexpr int32_t XM_INSTRUMENT_VIBRATO_RATE_AT = 238;
constexpr int32_t XM_INSTRUMENT_FADEOUT_AT = 239; // u16
// Through the fadeout: what an instrument with samples is read up to.
constexpr int32_t XM_INSTRUMENT_FIELDS_END = XM_INSTRUMENT_FADEOUT_AT + 2;
// The least header size that reaches the sample count.
constexpr int32_t XM_INSTRUMENT_SIZE_LEAST = XM_INSTRUMENT_SAMPLE_HEADER_SIZE_AT;
constexpr uint8_t XM_ENVELOPE_ON = 1;

// ---- Sample header: one for each sample of the instrument, then the data of all ----
constexpr int32_t XM_SAMPLE_LENGTH_AT = 0;      // u32, in bytes
constexpr int32_t XM_SAMPLE_LOOP_START_AT = 4;  // u32, in bytes
constexpr int32_t XM_SAMPLE_LOOP_LENGTH_AT = 8; // u32, in bytes
constexpr int32_t XM_SAMPLE_VOLUME_AT = 12;
constexpr int32_t XM_SAMPLE_FINETUNE_AT = 13; // signed
constexpr int32_t XM_SAMPLE_TYPE_AT = 14;     // XM_SAMPLE_* bits
constexpr int32_t XM_SAMPLE_PANNING_AT = 15;
constexpr int32_t XM_SAMPLE_RELATIVE_NOTE_AT = 16; // signed
constexpr int32_t XM_SAMPLE_RESERVED_AT = 17;
constexpr int32_t XM_SAMPLE_NAME_AT = 18; // 22 bytes
constexpr int32_t XM_SAMPLE_HEADER_SIZE = 40;
constexpr uint8_t XM_SAMPLE_LOOP_FORWARD = 1;
constexpr uint8_t XM_SAMPLE_LOOP_PINGPONG = 2;
constexpr uint8_t XM_SAMPLE_16_BIT = 16;
