// Compact JSON in the members' own order, with absent members left out
// (never null) and 64-bit amounts written as the integers they are.
export type Compact = string | bigint | number | boolean | CompactObject;
export interface CompactObject {
  [key: string]: Compact | undefined;
}

export function writeCompact(value: Compact): string {
  if (typeof value === 'bigint') return value.toString();
  if (typeof value !== 'object') return JSON.stringify(value);
  const members: string[] = [];
  for (const [key, member] of Object.entries(value)) {
    if (member === undefined) continue;
    members.push(`${JSON.stringify(key)}:${writeCompact(member)}`);
  }
  return `{${members.join(',')}}`;
}
