function assertBits(actual, expected, what)
%ASSERTBITS  Fail unless two double arrays have the same size and the same bits.
%   ASSERTBITS(ACTUAL, EXPECTED, WHAT) raises assertBits:differs with the
%   text of bitsProblem: the signs of zeros and the payloads and signs of
%   NaNs count. WHAT names the result in the message. Every bit counts, a
%   NaN's too: the MATLAB suite makes each expected NaN from its bits
%   (typecast, 0/0 for the processor's default NaN, or the rules of the
%   module written out in the ref*.m loops, which carry a NaN by assignment),
%   never by the host's arithmetic on a NaN, whose bit pattern MATLAB does
%   not promise to keep.
  if nargin < 3
    what = 'result';
  end
  problem = bitsProblem(actual, expected, what);
  if ~isempty(problem)
    error('assertBits:differs', '%s', problem);
  end
end
