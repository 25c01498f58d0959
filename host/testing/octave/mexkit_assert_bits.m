function mexkit_assert_bits(actual, expected)
%MEXKIT_ASSERT_BITS  Fail unless two double arrays have the same size and bits.
%   NaN payloads and the signs of zeros count.
  if ! isequal(size(actual), size(expected))
    error('mexkit:test', 'size %s differs from expected %s', mat2str(size(actual)), ...
          mat2str(size(expected)));
  end
  a = typecast(double(actual(:)), 'uint64');
  e = typecast(double(expected(:)), 'uint64');
  k = find(a != e, 1);
  if ! isempty(k)
    error('mexkit:test', 'element %d is %.17g (0x%s), expected %.17g (0x%s)', k, ...
          actual(k), dec2hex(a(k)), expected(k), dec2hex(e(k)));
  end
end
