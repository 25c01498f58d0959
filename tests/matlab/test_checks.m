% The checks the other tests use must fail when they should: a check that
% cannot fail would let every test pass.

%% assertBits tells apart values that isequal takes as equal
% The two NaNs are made from their bits (0x7ff8... and 0xfff8...) by typecast,
% which keeps them; MATLAB's own arithmetic need not keep a NaN's bits.
nans = typecast(bitshift(uint64([4095 8191]), 51), 'double');
differ = {0, -0; 1, 1 + eps; 5e-324, 0; [1 2], [1; 2]; nans(1), nans(2); single(1), 1};
for k = 1:size(differ, 1)
  failed = false;
  try
    assertBits(differ{k, 1}, differ{k, 2});
  catch
    failed = true;
  end
  assert(failed, 'assertBits accepted case %d', k);
end
assertBits([NaN -0 Inf], [NaN -0 Inf]);

%% assertErrorKeeps fails on no error and on another id
calls = {'sin', {1}, 'x:y'; 'error', {'a:b', 'text'}, 'a:c'};
for k = 1:size(calls, 1)
  failed = false;
  try
    assertErrorKeeps(calls{k, :});
  catch
    failed = true;
  end
  assert(failed, 'assertErrorKeeps accepted case %d', k);
end
assertErrorKeeps('error', {'a:b', 'text'}, 'a:b');
