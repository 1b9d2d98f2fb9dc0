import { describe, expect, it } from 'vitest';
import { beadPlateCanvasKey, GenerateBeadPlate, GenerateBigRoad, shoeCanvasKey } from './roads';

const col = (...cells: string[]) => [...cells, ...Array(6 - cells.length).fill('---')];

describe('road generators', () => {
  it.each([
    ['', [], []],
    ['TTT', [], [col('GN0', 'GN0', 'GN0')]],
    ['PPTPB', [col('PN0', 'PN0', 'PN0'), col('BN0')], [col('BN0', 'BN0', 'GN0', 'BN0', 'RN0')]],
    ['BBBBBBBBP', [col('BN0', 'BN0', 'BN0', 'BN0', 'BN0', 'BN0'), col('PN0')], [col('RN0', 'RN0', 'RN0', 'RN0', 'RN0', 'RN0'), col('RN0', 'RN0', 'BN0')]],
    ['PxB', [col('PN0'), col('BN0')], [col('BN0', '---', 'RN0')]],
  ])('shoe %j', (shoe, big, bead) => {
    expect(GenerateBigRoad(shoe)).toEqual(big);
    expect(GenerateBeadPlate(shoe)).toEqual(bead);
  });

  it('cuts a 13-game shoe into 3 bead columns, the last with one cell', () => {
    const plate = GenerateBeadPlate('PBPBPBPBPBPBT');
    expect(plate).toHaveLength(3);
    expect(plate[2]).toEqual(col('GN0'));
  });
});

describe('redraw keys', () => {
  it('joins cells with commas and columns with bars; nothing to draw has no big road key', () => {
    expect(shoeCanvasKey(undefined)).toBeUndefined();
    expect(shoeCanvasKey([])).toBeUndefined();
    expect(shoeCanvasKey([['PN0', '---'], ['BN1']])).toBe('PN0,---|BN1');
  });

  it('puts rows and the tie flag before the bead plate, only while there is something to draw', () => {
    expect(beadPlateCanvasKey(undefined, 3, false)).toBe('');
    expect(beadPlateCanvasKey([], 3, false)).toBe('');
    expect(beadPlateCanvasKey([['BN0', 'RN0']], 3, false)).toBe('3:False:BN0,RN0');
    expect(beadPlateCanvasKey([['BN0']], 6, true)).toBe('6:True:BN0');
  });
});
